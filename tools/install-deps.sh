#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only when something is missing.
# Idempotent and quiet when everything is there already.
set -euo pipefail

native_pkgs=(cmake ninja-build g++ clang libclang-rt-14-dev libgtest-dev libgmock-dev googletest libbenchmark-dev
    libsqlite3-dev # SQLite: only the anchor of a timing program
    libpng-dev zlib1g-dev) # the build's icon writer (tools/icons), a program of the building machine
win_pkgs=(g++-mingw-w64-i686 wine wine32:i386 fonts-wine xvfb xauth x11-apps x11-utils imagemagick)
# Packaging: the installer (makensis) and the portable zip.
dist_pkgs=(nsis zip unzip)
# ktbl's argument parser and JSON writer (header-only; the Windows build reads the same headers).
ktbl_pkgs=(libcli11-dev nlohmann-json3-dev)

missing=()
for p in "${native_pkgs[@]}" "${win_pkgs[@]}" "${dist_pkgs[@]}" "${ktbl_pkgs[@]}"; do
    # dpkg-query knows "name:arch"; a plain name means the native architecture.
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
need_i386=0
dpkg --print-foreign-architectures | grep -qx i386 || need_i386=1

if [ ${#missing[@]} -eq 0 ] && [ $need_i386 -eq 0 ]; then
    exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
    SUDO=()
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    SUDO=(sudo)
else
    echo "Missing packages: ${missing[*]}" >&2
    echo "Run as root:" >&2
    [ $need_i386 -eq 1 ] && echo "  dpkg --add-architecture i386" >&2
    echo "  apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
    exit 1
fi

echo "Installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
if [ $need_i386 -eq 1 ]; then
    "${SUDO[@]}" dpkg --add-architecture i386
fi
"${SUDO[@]}" apt-get -o DPkg::Lock::Timeout=900 update -q
"${SUDO[@]}" apt-get -o DPkg::Lock::Timeout=900 install -y -q --no-install-recommends "${missing[@]}"
