#!/usr/bin/env bash
# Builds the Debian package, unpacks it into a temporary root (the system is
# left alone) and checks what a user gets from it: the file list, the plug-ins
# loaded and run by a host, the tools, their manual pages and the desktop entry.
#   usage: PackageTest.sh BUILD_DIR PACKAGE_FILE HOSTING_TEST
set -euo pipefail

build="$1" package="$2" hosting_test="$3"
name=tavrin-oravel
icon_sizes=(16 22 24 32 48 64 128 256)

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
root="$work/root"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

if ! cmake --build "$build" --target package >"$work/package.log" 2>&1; then
    cat "$work/package.log"
    echo "FAIL: the package target failed"
    exit 1
fi
[ -f "$package" ] || { echo "FAIL: no $package"; exit 1; }
dpkg-deb -x "$package" "$root"

echo "== control"
dpkg-deb -f "$package" Package Version Architecture Section Maintainer Depends
[ "$(dpkg-deb -f "$package" Package)" = "$name" ] || fail "package name"
# dpkg-shlibdeps found the libraries the binaries link.
dpkg-deb -f "$package" Depends | grep -q 'libc6 (>=' || fail "Depends lacks the C library"

echo "== files"
vst3="$root/usr/lib/vst3/Tavrin Oravel.vst3"
lv2="$root/usr/lib/lv2/Tavrin Oravel.lv2"
expected=(
    "usr/bin/$name" usr/bin/oravel-render usr/bin/oravel-snapshot
    "usr/lib/lv2/Tavrin Oravel.lv2/manifest.ttl"
    "usr/share/applications/$name.desktop"
    "usr/share/man/man1/$name.1.gz" usr/share/man/man1/oravel-render.1.gz usr/share/man/man1/oravel-snapshot.1.gz
    "usr/share/doc/$name/copyright" "usr/share/doc/$name/changelog.gz"
)
for size in "${icon_sizes[@]}"; do
    expected+=("usr/share/icons/hicolor/${size}x${size}/apps/$name.png")
done
for f in "${expected[@]}"; do
    [ -f "$root/$f" ] || fail "missing /$f"
done
# A new version comes with its changelog entry.
version="$(dpkg-deb -f "$package" Version)"
gzip -dc "$root/usr/share/doc/$name/changelog.gz" 2>/dev/null | head -n 1 | grep -qF "$name ($version)" \
    || fail "the changelog's latest entry is not version $version"
for f in "$root"/usr/bin/*; do
    [ -x "$f" ] || fail "${f#"$root"} is not executable"
done
vst3_libraries=("$vst3"/Contents/*-linux/"Tavrin Oravel.so")
[ -f "${vst3_libraries[0]}" ] || fail "no VST3 library in $vst3/Contents"
lv2_binaries="$(sed -n 's/.*lv2:binary <\([^>]*\)>.*/\1/p' "$lv2/manifest.ttl" 2>/dev/null | sort -u)"
[ -n "$lv2_binaries" ] || fail "the LV2 manifest names no library"
while read -r binary; do
    [ -f "$lv2/${binary//%20/ }" ] || fail "the LV2 manifest names $binary, which is not in the bundle"
done <<<"$lv2_binaries"
# Everything lies below /usr, in the folders above: nothing in a home folder
# or /usr/local.
outside="$(cd "$root" && find . -mindepth 1 ! -path ./usr ! -path './usr/bin*' ! -path './usr/lib' \
    ! -path './usr/lib/vst3*' ! -path './usr/lib/lv2*' ! -path './usr/share' ! -path './usr/share/applications*' \
    ! -path './usr/share/icons*' ! -path './usr/share/man*' ! -path "./usr/share/doc*")"
[ -z "$outside" ] || fail "unexpected files: $outside"

# A PNG's width and height are the big-endian words at bytes 16 and 20.
for size in "${icon_sizes[@]}"; do
    png="$root/usr/share/icons/hicolor/${size}x${size}/apps/$name.png"
    [ -f "$png" ] || continue
    read -r w0 w1 w2 w3 h0 h1 h2 h3 < <(od -An -tu1 -j16 -N8 "$png")
    [ $(((w0 << 24) | (w1 << 16) | (w2 << 8) | w3)) -eq "$size" ] && [ $(((h0 << 24) | (h1 << 16) | (h2 << 8) | h3)) -eq "$size" ] \
        || fail "icon ${size}x${size} has another size"
done

echo "== the plug-ins from the package, in a host"
if ! ORAVEL_VST3_BUNDLE="$vst3" ORAVEL_LV2_BUNDLE="$lv2" "$hosting_test" \
        --gtest_filter='Formats/HostedPlugin.ProcessesBlocks/VST3:Formats/HostedPlugin.ProcessesBlocks/LV2' >"$work/hosting.log" 2>&1 \
   || ! grep -q '\[  PASSED  \] 2 tests' "$work/hosting.log"; then
    cat "$work/hosting.log"
    fail "the packaged plug-ins did not load and process in the host"
fi

echo "== tools"
for tool in oravel-render oravel-snapshot; do
    if ! help="$("$root/usr/bin/$tool" --help)" || [[ "$help" != "usage: $tool "* ]]; then
        fail "$tool --help: $help"
        continue
    fi
    # The manual page describes every option the tool's own usage names.
    page="$(gzip -dc "$root/usr/share/man/man1/$tool.1.gz" | sed 's/\\-/-/g')"
    for option in $(grep -oE '(^|[[ ])--?[a-z][a-z-]*' <<<"$help" | tr -d '[ ' | sort -u); do
        grep -qF -- "$option" <<<"$page" || fail "the manual page of $tool lacks $option"
    done
done

echo "== desktop entry"
entry="$root/usr/share/applications/$name.desktop"
desktop-file-validate "$entry" || fail "desktop-file-validate"
exec_command="$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")"
[ -x "$root/usr/bin/$exec_command" ] || fail "Exec=$exec_command is not in /usr/bin"
icon="$(sed -n 's/^Icon=//p' "$entry")"
[ -f "$root/usr/share/icons/hicolor/48x48/apps/$icon.png" ] || fail "Icon=$icon has no icon"

echo "== lintian"
# Errors fail; warnings and notes are shown.
lintian --fail-on error "$package" >"$work/lintian.log" 2>&1 || fail "lintian found errors"
grep -v '^running with root privileges' "$work/lintian.log" || true

if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "package: $(du -k "$package" | cut -f1) KiB, all checks passed"
