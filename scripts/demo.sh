#!/usr/bin/env bash
# Builds the offline renderer and renders the built-in demo (extra arguments
# go to oravel-render, e.g. an input file and -o output.wav).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

./scripts/bootstrap.sh
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake -S . -B build -G "Unix Makefiles" >/dev/null
cmake --build build -j"$(nproc)" --target oravel-render
./build/oravel-render "$@"
