#!/usr/bin/env bash
# Builds everything and runs the test suite.
#   --sanitize  the whole suite built with AddressSanitizer and
#               UndefinedBehaviorSanitizer (in build-sanitize/)
#   --tsan      the threading tests built with ThreadSanitizer (in build-tsan/)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

build_dir=build
cmake_args=()
targets=()
test_filter=()
case "${1:-}" in
    --sanitize)
        build_dir=build-sanitize
        cmake_args+=(-DORAVEL_SANITIZE=address -DORAVEL_BENCHMARKS=OFF)
        export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
        export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
        ;;
    --tsan)
        build_dir=build-tsan
        cmake_args+=(-DORAVEL_SANITIZE=thread -DORAVEL_BENCHMARKS=OFF)
        targets+=(--target oravel_tests)
        test_filter+=(-R "PitchAnalysisWorker|OfflineRuns|SpscRing")
        export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
        ;;
    "") ;;
    *) echo "usage: $0 [--sanitize | --tsan]" >&2; exit 2 ;;
esac

./scripts/bootstrap.sh
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake -S . -B "$build_dir" -G "Unix Makefiles" "${cmake_args[@]}" >/dev/null
cmake --build "$build_dir" -j"$(nproc)" "${targets[@]}"
ctest --test-dir "$build_dir" --output-on-failure -j"$(nproc)" "${test_filter[@]}"
