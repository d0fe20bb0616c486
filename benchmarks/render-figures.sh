#!/usr/bin/env bash
# The renderer's two batch figures, best taken on an otherwise idle machine:
#   1. the speed-up of --jobs 2 over --jobs 1 on eight 30 s stereo files;
#   2. the peak memory of a one-hour stereo 96 kHz FLAC render.
# Usage: benchmarks/render-figures.sh [BUILD_DIR]   (default: build)
# The test files go to a temporary folder that is removed at the end. Needs
# python3 (to write them) and GNU time (/usr/bin/time, Debian's package time).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
build="${1:-build}"
render="$build/oravel-render"
[ -x "$render" ] || { echo "render-figures: no $render; build the oravel-render target first" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# A 16-bit stereo WAV of SECONDS seconds at RATE: one second of a harmonic
# tone at PITCH Hz, repeated (whole-hertz partials repeat every second).
write_tone() { # FILE RATE SECONDS PITCH
    python3 - "$@" <<'PY'
import array, math, struct, sys
path, rate, seconds, pitch = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
second = array.array('h')
for i in range(rate):
    s = sum(0.2 / k * math.sin(2 * math.pi * pitch * k * i / rate) for k in range(1, 9))
    v = int(max(-1.0, min(1.0, s)) * 32767)
    second.extend((v, int(v * 0.8)))
data = second.tobytes()
with open(path, 'wb') as f:
    size = len(data) * seconds
    f.write(b'RIFF' + struct.pack('<I', 36 + size) + b'WAVEfmt ' + struct.pack('<IHHIIHH', 16, 1, 2, rate, rate * 4, 4, 16))
    f.write(b'data' + struct.pack('<I', size))
    for _ in range(seconds):
        f.write(data)
PY
}

for n in 1 2 3 4 5 6 7 8; do
    write_tone "$work/take$n.wav" 48000 30 $((90 + 20 * n))
done

elapsed() { # ARGS...: wall seconds of one renderer run
    local TIMEFORMAT=%R
    { time "$render" "$@" --quiet; } 2>&1
}

one=$(elapsed "$work"/take?.wav -o "$work/jobs1/" --jobs 1)
two=$(elapsed "$work"/take?.wav -o "$work/jobs2/" --jobs 2)
awk -v one="$one" -v two="$two" \
    'BEGIN { printf "eight 30 s files: --jobs 1 %.2f s, --jobs 2 %.2f s, speed-up %.2f x\n", one, two, one / two }'

write_tone "$work/hour.wav" 96000 3600 110
"$render" "$work/hour.wav" -o "$work/hour.flac" --bypass --quiet
rm "$work/hour.wav"
/usr/bin/time -v "$render" "$work/hour.flac" -o "$work/hour.out.flac" --quiet 2> "$work/time.txt"
grep -E 'Maximum resident set size|Elapsed \(wall clock\)' "$work/time.txt"
