#!/usr/bin/env bash
# The editor's cost, best taken on an otherwise idle machine:
#   1. the paint benchmarks, median of three runs each: the figure alone
#      (waveFrame), over a backdrop (waveFrameOverBackdrop), as the editor
#      shows it with the canvas beneath it and the knob's face over it
#      (editorWaveFrame), a frame with
#      its repaint with set display values (wholeFrame) and while the demo
#      plays through the processor (liveFrame), a full paint
#      (editorPaintSteady);
#   2. with HOSTCHECK (a JUCE host that loads the built plug-in and reports
#      its message thread's CPU with the editor open on a virtual display,
#      audio flowing), that figure for the VST3 and the LV2, three runs each.
# Usage: benchmarks/editor-figures.sh [BUILD_DIR] [HOSTCHECK]   (default: build)
# Needs the oravel_benchmarks target built, and for 2. the TavrinOravel_VST3
# and TavrinOravel_LV2 targets and xvfb-run (Debian's package xvfb).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
build="${1:-build}"
hostcheck="${2:-}"
benchmarks="$build/benchmarks/oravel_benchmarks"
[ -x "$benchmarks" ] || { echo "editor-figures: no $benchmarks; build the oravel_benchmarks target first" >&2; exit 1; }

"$benchmarks" --benchmark_filter='^(waveFrame|waveFrameOverBackdrop|editorWaveFrame|editorPaintSteady|liveFrame/.*|wholeFrame/.*repaint:1.*)$' \
    --benchmark_repetitions=3 --benchmark_report_aggregates_only=true 2>/dev/null | grep -E '^[A-Za-z].*_median'

[ -n "$hostcheck" ] || exit 0
[ -x "$hostcheck" ] || { echo "editor-figures: $hostcheck is not a program" >&2; exit 1; }
plugins="$build/TavrinOravel_artefacts/Release"

for run in 1 2 3; do
    for format in VST3 LV2; do
        bundle="$plugins/$format/Tavrin Oravel.$(tr '[:upper:]' '[:lower:]' <<< "$format")"
        [ -d "$bundle" ] || { echo "editor-figures: no $bundle; build the TavrinOravel_$format target first" >&2; exit 1; }
        figure=$(xvfb-run -a -s "-screen 0 1280x900x24" "$hostcheck" "$format" "$bundle" editor-cpu --seconds 20 2>&1 \
                     | grep 'editor=open' | grep -o 'message_thread_pct=[0-9.]*' || true)
        echo "run $run $format ${figure:-message_thread_pct=?}"
    done
done
