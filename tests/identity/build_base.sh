#!/usr/bin/env bash
# Builds what the batch commands run (fphost and the plug-in's modules), and the test programs whose
# outputs identity.py compares (its TEST_PROGRAMS), of one commit in a folder
# of its own, the "before" of tests/identity/identity.py: a detached worktree DIR/src, its build
# DIR/src/build, configured as ./test.sh configures, so the shared compiler cache serves most of it.
#
# usage: tests/identity/build_base.sh COMMIT DIR    build (again) and print the build folder
#        tests/identity/build_base.sh --remove DIR  take the worktree and its build away
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
if [ "${1:-}" = --remove ]; then
    [ $# -eq 2 ] || { sed -n 7,8p "$0" >&2; exit 2; }
    git -C "$top" worktree remove --force "$2/src"
    rmdir "$2" 2> /dev/null || true
    exit 0
fi
[ $# -eq 2 ] || { sed -n 7,8p "$0" >&2; exit 2; }
commit=$1 dir=$2
if [ -d "$dir/src" ]; then
    git -C "$dir/src" checkout -q --detach "$commit"
else
    mkdir -p "$dir"
    git -C "$top" worktree add -q --detach "$dir/src" "$commit"
fi
cd "$dir/src"
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
scripts/configure.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFP_BUILD_BENCH=OFF \
    -DFP_DEBUG_INFO=-g1 > /dev/null
cmake --build build -j "${FP_JOBS:-$(nproc)}" --target fphost folioprep21 folioprep21_windows \
    folioprep21_xml fp_sample_pdf tool_report_test marks_replacer_test marks_test \
    tool_colour_management_test graphics_test pdf_doc_test pdf_layers_test tool_optimise_test \
    tool_versioning_test impose_editor_test tool_compare_test imposition_test jobticket_test \
    glyph_outline_dump > build/identity_build.log \
    || { tail -30 build/identity_build.log >&2; exit 1; }
echo "$PWD/build"
