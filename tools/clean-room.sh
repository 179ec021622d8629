#!/usr/bin/env bash
# Tries the README's commands on a machine where nothing else has run: a throw-away Debian root of the same
# release as this machine (debootstrap, minimal variant), the project copied in as a fresh clone of HEAD, then
# `./test` and `./run` run inside it as root, each installing what it needs itself. A package the build or the
# tests use that tools/install-deps.sh does not install fails there, where on a developer's machine it would
# pass by chance.
#
# Usage: tools/clean-room.sh [ROOT]   (default build/clean-room; needs root; downloads Debian's packages)
# SKYGLASS_CLEAN_ROOM_KEEP=1 keeps the root afterwards. The outcome and the packages each command installed are
# written to ROOT.report.
set -uo pipefail
cd "$(dirname "$0")/.."
project=$(pwd)
room=$(realpath -m "${1:-build/clean-room}")
report="$room.report"

[ "$(id -u)" -eq 0 ] || { echo "clean-room: needs root (debootstrap, chroot, mounts)" >&2; exit 2; }
. /etc/os-release
suite=${VERSION_CODENAME:?this machine names no Debian release}
if ! command -v debootstrap >/dev/null; then
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y -q --no-install-recommends \
        debootstrap >/dev/null || exit 1
fi

mounted=()
cleanup() {
    local m
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[i]}" 2>/dev/null; done
    # Processes the commands left behind (a wineserver, an Xvfb) die with the root.
    for p in /proc/[0-9]*; do
        [ "$(readlink "$p/root" 2>/dev/null)" = "$room" ] && kill -9 "${p##*/}" 2>/dev/null
    done
    [ -n "${SKYGLASS_CLEAN_ROOM_KEEP:-}" ] || rm -rf --one-file-system "$room"
}
trap cleanup EXIT
mount_in() {  # mount_in SOURCE TARGET [OPTIONS...]
    mkdir -p "$room$2"
    mount "${@:3}" "$1" "$room$2" && mounted+=("$room$2")
}

rm -rf --one-file-system "$room"
mkdir -p "$room"
mirror=$(sed -n 's/^URIs: *//p' /etc/apt/sources.list.d/*.sources 2>/dev/null | head -1)
echo "clean-room: Debian $suite from ${mirror:-deb.debian.org} into $room" >&2
debootstrap --variant=minbase "$suite" "$room" "${mirror:-http://deb.debian.org/debian}" >"$room.debootstrap.log" 2>&1 ||
    { tail -20 "$room.debootstrap.log"; echo "clean-room: debootstrap failed" >&2; exit 1; }
# The same package sources as this machine (the security updates among them), so the versions match.
cp /etc/apt/sources.list "$room/etc/apt/" 2>/dev/null
cp /etc/apt/sources.list.d/* "$room/etc/apt/sources.list.d/" 2>/dev/null
cp /etc/resolv.conf "$room/etc/resolv.conf" 2>/dev/null
chroot "$room" apt-get update -q >/dev/null 2>&1
# A clone is what a user has: git is how they got it, so it comes with the root (and nothing else does).
chroot "$room" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends git ca-certificates \
    >/dev/null 2>&1
mount_in proc /proc -t proc
mount_in sysfs /sys -t sysfs
mount_in /dev /dev --rbind
mount_in tmpfs /dev/shm -t tmpfs
mount_in tmpfs /tmp -t tmpfs

git clone -q "$project" "$room/src/skyglass" || exit 1
packages() { chroot "$room" dpkg-query -W -f='${Package}\n' | sort; }
packages >"$room.before"
status=0
exec > >(tee "$report") 2>&1
echo "clean room: Debian $suite (minbase + git), project at $(git rev-parse --short HEAD)"
for command in ./test ./run; do
    start=$(date +%s)
    chroot "$room" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin TERM=dumb LANG=C.UTF-8 \
        bash -c "cd /src/skyglass && $command" >"$room.$(basename "$command").log" 2>&1
    rc=$?
    [ "$rc" -eq 0 ] || status=1
    echo "$command: exit $rc in $(($(date +%s) - start)) s (log: $room.$(basename "$command").log)"
    packages >"$room.after"
    echo "  installed by it: $(comm -13 "$room.before" "$room.after" | wc -l) packages"
    mv "$room.after" "$room.before"
done
exit $status
