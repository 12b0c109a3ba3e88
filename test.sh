#!/usr/bin/env bash
# Builds everything and runs all tests (ctest under xvfb-run so window tests have a display).
# Options: --sanitize  build with ASan and UBSan into build-asan/
#          -R REGEX    run only the tests matching REGEX
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
cd "$top"

dir=build
# The benchmarks are not tests: they build apart (see README), which keeps this build shorter.
# The product's code carries line tables only (-g1): backtraces and the crash handler's source
# lines as with -g, a quarter less compile work (tests/README.md).
args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DFP_BUILD_BENCH=OFF -DFP_DEBUG_INFO=-g1)
ctest_args=()
while [ $# -gt 0 ]; do
    case "$1" in
        # Line tables only here too: what the sanitizers' reports read, a fraction of the disk.
        --sanitize) dir=build-asan
                    args=(-DCMAKE_BUILD_TYPE=Debug -DFP_SANITIZE=ON -DFP_BUILD_BENCH=OFF
                          -DFP_DEBUG_INFO=-g1 "-DFP_TEST_OPTIMIZE=-O0;-g1") ;;
        -R) ctest_args+=(-R "$2"); shift ;;
        -h|--help) sed -n 2,4p "$0"; exit 0 ;;
        *) echo "unknown option: $1" >&2; exit 2 ;;
    esac
    shift
done

scripts/install_deps.sh --tests
export CCACHE_BASEDIR="$top" CCACHE_NOHASHDIR=1
scripts/configure.sh "$dir" "${args[@]}"
# FP_JOBS: fewer build and test jobs, for several checkouts building side by side.
jobs=${FP_JOBS:-$(nproc)}
cmake --build "$dir" -j "$jobs"

# The plug-in's first-start set-up writes settings folders: in tests they go to the build folder,
# never into the user's own ~/.config.
export XDG_CONFIG_HOME="$top/$dir/test_config"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
# The sanitizers' reports go to files as well as failing their process: a child program that a
# test expects to fail (exit 1, as a sanitizer's report ends it) is not let off.
reports="$top/$dir/sanitizer_reports"
if [ "$dir" = build-asan ]; then
    rm -rf "$reports" && mkdir -p "$reports"
    export ASAN_OPTIONS="$ASAN_OPTIONS:log_path=$reports/asan"
    export UBSAN_OPTIONS="$UBSAN_OPTIONS:log_path=$reports/ubsan"
fi
cd "$dir"
# -noreset: the server otherwise resets whenever its last client leaves, and a window test that
# connects meanwhile finds no display.
status=0
xvfb-run -a -s "-screen 0 1600x1200x24 -noreset" ctest --output-on-failure -j "$jobs" \
    "${ctest_args[@]}" || status=$?
if [ -d "$reports" ] && [ -n "$(ls -A "$reports")" ]; then
    echo "sanitizer reports in $reports:" >&2
    for f in "$reports"/*; do
        echo "--- $f" >&2
        head -30 "$f" >&2
    done
    status=1
fi
exit $status
