#!/bin/sh
# Makes resources/profiles/FOGRA39_coated.icc, the press profile of the default output set, from
# the FOGRA39 characterisation data of Debian's icc-profiles-free with Argyll's colprof.
#
# The profile is committed; the build does not need Argyll. To remake it:
#   sudo apt-get install argyll icc-profiles-free
#   scripts/make_press_profile.sh
# Settings: medium quality, medium-sized B2A tables, ICC version 2, and the separation of a FOGRA39
# press profile: a total ink limit of 330 %, a black limit of 100 % (colprof takes both limits in
# percent) and a medium black generation: no black in the lightest fifth of the neutral axis, then
# black rising in a straight line to full black at the darkest point.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
ti3=$(dpkg -L icc-profiles-free | grep '/FOGRA39L\.ti3$' | head -n 1)
[ -n "$ti3" ] || { echo "FOGRA39L.ti3 not found (install icc-profiles-free)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$ti3" "$work/FOGRA39L.ti3"
cd "$work"
colprof -v -qm -bm -kp 0 0.2 1.0 1.0 1.0 -l330 -L100 \
    -D "FOGRA39 coated (Argyll colprof from FOGRA39L.ti3)" \
    -C "Made from FOGRA39L characterisation data (icc-profiles-free)" \
    -O FOGRA39_coated.icc FOGRA39L
mkdir -p "$root/resources/profiles"
cp FOGRA39_coated.icc "$root/resources/profiles/FOGRA39_coated.icc"
echo "wrote $root/resources/profiles/FOGRA39_coated.icc"
