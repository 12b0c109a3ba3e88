#!/bin/sh
# Runs a compile command with another compiler in the build's place, as a compiler launcher:
#   compile_with.sh COMPILER BUILDS_COMPILER [LAUNCHER...] BUILDS_COMPILER ARGUMENTS...
# (the build's launcher, ccache say, stays in front of the compiler).
new=$1 old=$2
shift 2
swapped=0
for arg; do
    shift
    if [ $swapped = 0 ] && [ "$arg" = "$old" ]; then
        set -- "$@" "$new"
        swapped=1
    else
        set -- "$@" "$arg"
    fi
done
exec "$@"
