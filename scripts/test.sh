#!/usr/bin/env bash
# Builds everything and runs the test suite, then the real-time tests under
# RealtimeSanitizer.
#   --sanitize  the whole suite built with AddressSanitizer and
#               UndefinedBehaviorSanitizer (in build-sanitize/)
#   --tsan      the threading tests built with ThreadSanitizer (in build-tsan/)
#   --rtsan     only the real-time tests, built with Clang's RealtimeSanitizer
#               (in build-rtsan/)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1

# build_and_test DIR: configures DIR with cmake_args, builds targets (all when
# empty) and runs the tests that test_filter selects (all when empty).
build_and_test() {
    cmake -S . -B "$1" -G "Unix Makefiles" "${cmake_args[@]}" >/dev/null
    cmake --build "$1" -j"$(nproc)" "${targets[@]}"
    ctest --test-dir "$1" --output-on-failure -j"$(nproc)" "${test_filter[@]}"
}

# The processor's audio-thread work in a real-time context: any allocation,
# lock or blocking call stops the test with a symbolised stack.
realtime_suite() {
    ./scripts/bootstrap.sh --rtsan
    cmake_args=(-DORAVEL_SANITIZE=realtime -DORAVEL_BENCHMARKS=OFF
                -DCMAKE_C_COMPILER=clang-22 -DCMAKE_CXX_COMPILER=clang++-22)
    targets=(--target oravel_realtime_tests)
    test_filter=(-R "RealtimeSafety")
    export RTSAN_OPTIONS="halt_on_error=1:external_symbolizer_path=$(command -v addr2line)"
    build_and_test build-rtsan
}

cmake_args=()
targets=()
test_filter=()
case "${1:-}" in
    --sanitize)
        cmake_args+=(-DORAVEL_SANITIZE=address -DORAVEL_BENCHMARKS=OFF)
        ./scripts/bootstrap.sh
        export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
        build_and_test build-sanitize
        ;;
    --tsan)
        cmake_args+=(-DORAVEL_SANITIZE=thread -DORAVEL_BENCHMARKS=OFF)
        targets+=(--target oravel_tests)
        test_filter+=(-R "PitchAnalysisWorker|OfflineRuns|SpscRing|WaveformRingThreads|RenderBatch")
        ./scripts/bootstrap.sh
        export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
        build_and_test build-tsan
        ;;
    --rtsan)
        realtime_suite
        ;;
    "")
        ./scripts/bootstrap.sh
        build_and_test build
        realtime_suite
        ;;
    *) echo "usage: $0 [--sanitize | --tsan | --rtsan]" >&2; exit 2 ;;
esac
