#!/usr/bin/env bash
# The main job on a built tree: the plug-in's colour-matching batch command (KRVS_BATCH_CMM_21,
# set "Standard EURO" unless the options name another) run headless under fphost on the sample
# document the build made (process and spot colours, CMYK black text, RGB art and text, RGB and
# gray images, a form field); prints what the run converted by kind, the spot colours it kept on
# their own plates and where the converted file went. run.sh calls it after building, and the
# main-job test runs it the same way.
#
# usage: scripts/main_job.sh BUILD-DIR [OUT-DIR [FPHOST-OPTION...]]
#   OUT-DIR          where the converted sample goes (default BUILD-DIR/main-job)
#   FPHOST-OPTION    further options of `fphost batch`, e.g. --params FILE or --plugin PATH
set -euo pipefail
if [ $# -lt 1 ]; then
    sed -n 9,11p "$0" | sed 's/^# \{0,1\}//' >&2
    exit 2
fi
dir=$1
out=${2:-$dir/main-job}
shift $(($# < 2 ? $# : 2))
sample=$dir/sample/sample.pdf
if [ $# -eq 0 ]; then
    echo "main job: colour conversion of $sample with the set \"Standard EURO\""
else
    echo "main job: colour conversion of $sample ($*)"
fi
"$dir/bin/fphost" batch "$@" KRVS_BATCH_CMM_21 -o "$out" "$sample"
echo "converted file: $out/sample.pdf"
