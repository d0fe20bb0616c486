#!/usr/bin/env bash
# Prepares a fresh Debian machine (as root) for building: installs the missing
# build packages and brings JUCE 8.0.6 from Debian's `juce` source package of
# the trixie suite into third_party/juce, with Debian's patches applied.
# The system's apt sources are never changed: the source package comes through
# a private, temporary apt configuration whose mirror is read from the
# machine's own apt configuration.
#   --rtsan  also installs Clang 22 with its RealtimeSanitizer runtime, which
#            scripts/test.sh uses for the real-time tests
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
juce_dir="$root/third_party/juce"
juce_version="8.0.6"

packages=(
    build-essential cmake pkg-config ccache dpkg-dev xvfb xauth xdotool
    libgtest-dev libgmock-dev libbenchmark-dev
    libasound2-dev libjack-jackd2-dev libcurl4-openssl-dev
    libfreetype-dev libfontconfig1-dev libx11-dev libxcomposite-dev
    libxcursor-dev libxext-dev libxinerama-dev libxrandr-dev libxrender-dev
    libgl-dev libglu1-mesa-dev mesa-common-dev zlib1g-dev libpng-dev libjpeg-dev
    lv2-dev libfftw3-dev desktop-file-utils lintian libsndfile1-dev
)
if [ "${1:-}" = "--rtsan" ]; then
    packages+=(clang-22 libclang-rt-22-dev)
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "bootstrap: installing ${missing[*]}"
    DEBIAN_FRONTEND=noninteractive apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

if [ -f "$juce_dir/.bootstrap-$juce_version" ]; then
    exit 0
fi

# The first Debian mirror named in the machine's own apt configuration
# (deb822 sources first, then the one-line format), skipping security mirrors.
find_mirror() {
    local f uri
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        while read -r uri; do
            case "$uri" in *security*) continue ;; esac
            echo "$uri"; return 0
        done < <(awk '/^URIs:/ { for (i = 2; i <= NF; ++i) print $i }' "$f")
    done
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$f" ] || continue
        while read -r uri; do
            case "$uri" in *security*) continue ;; esac
            echo "$uri"; return 0
        done < <(awk '$1 == "deb" || $1 == "deb-src" { for (i = 2; i <= NF; ++i) if ($i !~ /^\[/ && $i !~ /\]$/) { print $i; break } }' "$f" | grep -i debian)
    done
    return 1
}

mirror="$(find_mirror)" || { echo "bootstrap: no Debian mirror found in the apt configuration" >&2; exit 1; }
keyring=/usr/share/keyrings/debian-archive-keyring.gpg

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/src"
cat > "$work/juce.sources" <<SRC
Types: deb-src
URIs: $mirror
Suites: trixie
Components: main
Signed-By: $keyring
SRC

apt_private=(
    -o Dir::Etc::SourceList="$work/juce.sources"
    -o Dir::Etc::SourceParts=/dev/null
    -o Dir::State::Lists="$work/lists"
    -o Dir::Cache="$work/cache"
    -o APT::Sandbox::User=root
)
echo "bootstrap: fetching the juce $juce_version source package (trixie)"
apt-get "${apt_private[@]}" -qq update
(cd "$work/src" && apt-get "${apt_private[@]}" -qq source juce/trixie >/dev/null)

unpacked="$(find "$work/src" -maxdepth 1 -mindepth 1 -type d -name "juce-$juce_version*" | head -n 1)"
[ -n "$unpacked" ] || { echo "bootstrap: the trixie juce source package is not version $juce_version" >&2; exit 1; }
rm -rf "$juce_dir"
mkdir -p "$(dirname "$juce_dir")"
mv "$unpacked" "$juce_dir"
touch "$juce_dir/.bootstrap-$juce_version"
echo "bootstrap: JUCE $juce_version is in $juce_dir"
