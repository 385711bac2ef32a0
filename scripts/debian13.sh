#!/usr/bin/env bash
# Builds and tests this tree on Debian 13 (Qt 6.8) inside a root made with debootstrap, from a
# Debian 12 host, running the same scripts/test there. The root lives outside the clone and is
# reused while intact; whatever is mounted into it is unmounted on every way out.
# Usage: scripts/debian13.sh [ctest arguments]
#        scripts/debian13.sh --run COMMAND...   runs COMMAND in the root's copy of the tree instead
#   LIMS_DEBIAN13_ROOT   where the root lives (default /var/cache/quorlims/trixie)
#   LIMS_FUZZ_SECONDS, LIMS_ONLY_CTEST  passed on to the inner run (fuzzing 30 s by default there)
#   LIMS_DEBIAN13_PREPARE_ONLY=1  prepare the root and stop
# Exit status: 0 when the inner run passed or the run is impossible here (said on stdout).
set -euo pipefail
cd "$(dirname "$0")/.."
tree=$PWD
root=${LIMS_DEBIAN13_ROOT:-/var/cache/quorlims/trixie}
marker=$root/.quorlims-prepared
inner=/opt/quorlims

say() { echo "== Debian 13: $*"; }

# The reasons this host cannot do it, said plainly; the host generation has run regardless.
. /etc/os-release
if [ "$(id -u)" -ne 0 ]; then
    say "not run: making a Debian 13 root needs root (this is $(id -un)); only the host generation was tested"
    exit 0
fi
if ! command -v debootstrap >/dev/null; then
    say "not run: debootstrap is not installed; only the host generation was tested"
    exit 0
fi
if [ "${ID:-}:${VERSION_ID:-}" != debian:12 ]; then
    say "not run: the host is ${PRETTY_NAME:-unknown}, not Debian 12; only the host generation was tested"
    exit 0
fi

# The mirror apt already uses for this release (one-line and deb822 source files), else Debian's.
mirror() {
    local f
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$f" ] || continue
        sed -e 's/\[[^]]*\]//' "$f" | awk -v s="$VERSION_CODENAME" '$1 == "deb" && $3 == s { print $2; exit }'
    done
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        awk -v s="$VERSION_CODENAME" 'BEGIN { RS = ""; FS = "\n" }
            { u = ""; ok = 0
              for (i = 1; i <= NF; i++) {
                  if ($i ~ /^URIs:/) { split(substr($i, 6), a, " "); u = a[1] }
                  if ($i ~ /^Suites:/) { n = split(substr($i, 8), b, " "); for (j = 1; j <= n; j++) if (b[j] == s) ok = 1 }
              }
              if (ok && u != "") { print u; exit } }' "$f"
    done
}
url=$(mirror)
url=${url%%$'\n'*}
url=${url:-http://deb.debian.org/debian}

# A prepared root holds the hash of the package list it was prepared with; a changed list
# prepares it again.
want=$(sha256sum <scripts/deps.sh | cut -d' ' -f1)

mounted=()
holding= # this run holds the root's lock (and so may mount and unmount in it)
unmount_all() {
    local i
    # A run still waiting for the lock (one killed while it waits, say) has mounted nothing, and
    # the sweep below would pull the running run's mounts from under it.
    [ -n "$holding" ] || return 0
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
        umount "${mounted[i]}" 2>/dev/null || umount -l "${mounted[i]}" 2>/dev/null || true
    done
    mounted=()
    # Anything left below the root (e.g. from a run killed with SIGKILL) goes too.
    findmnt -rn -o TARGET | { grep -F "$root/" || true; } | sort -r | while read -r m; do umount -l "$m" || true; done
    return 0
}
trap unmount_all EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

bind() { # source target [ro]
    mkdir -p "$root$2"
    mount --bind "$1" "$root$2"
    mounted+=("$root$2")
    [ "${3:-}" = ro ] && mount -o remount,bind,ro "$root$2"
    return 0
}
mount_all() {
    bind /proc /proc
    bind /sys /sys
    bind /dev /dev
    bind /dev/pts /dev/pts
    bind /dev/shm /dev/shm
    mkdir -p /tmp/.X11-unix
    bind /tmp/.X11-unix /tmp/.X11-unix
}
in_root() { chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    LANG=C.UTF-8 TERM="${TERM:-dumb}" "$@"; }

# A root that starts and is Debian 13 is kept; its packages are (re)installed while the marker
# does not match the package list (e.g. a preparation cut short, or a changed list).
sound() {
    [ -x "$root/usr/bin/apt-get" ] && grep -q '^VERSION_ID="13"' "$root/etc/os-release" 2>/dev/null &&
        chroot "$root" /bin/true 2>/dev/null
}
prepared() {
    [ -f "$marker" ] && [ "$(cat "$marker")" = "$want" ] && [ -x "$root/usr/bin/cmake" ] &&
        [ -z "$(chroot "$root" dpkg --audit 2>/dev/null)" ]
}

copy_tree() {
    # The tree without its build directories; an existing copy is updated in place so the
    # inner build directories stay and rebuild only what changed. Trees of different
    # checkouts take turns here, so "changed" means content, not date: a file whose content
    # differs from the last copy's gets the copy's time (a tree's older date would hide it
    # from the build), and files the last tree had and this one has not are removed (the
    # build globs some folders).
    mkdir -p "$root$inner/src"
    if git -C "$tree" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        local list="$root$inner/copied-files" sums="$root$inner/copied-sums" now nowsums changed
        now=$(mktemp)
        nowsums=$(mktemp)
        changed=$(mktemp)
        git -C "$tree" ls-files -z --cached --others --exclude-standard | LC_ALL=C sort -z >"$now"
        (cd "$tree" && xargs -0 -r sha256sum -- <"$now" 2>/dev/null || true) | LC_ALL=C sort >"$nowsums"
        if [ -f "$list" ]; then
            LC_ALL=C comm -z -23 "$list" "$now" | (cd "$root$inner/src" && xargs -0 -r rm -f --)
        fi
        if [ -f "$sums" ]; then LC_ALL=C comm -23 "$nowsums" "$sums"; else cat "$nowsums"; fi |
            cut -c67- | tr '\n' '\0' >"$changed"
        tar -C "$tree" --null -T "$changed" -cf - | tar -C "$root$inner/src" -m -xf -
        mv "$now" "$list"
        mv "$nowsums" "$sums"
        rm -f "$changed"
    else
        tar -C "$tree" --exclude='./build*' -cf - . | tar -C "$root$inner/src" -xf -
    fi
}

bootstrap() {
    say "making a root in $root from $url"
    if [ -e "$root" ]; then
        unmount_all
        if findmnt -rn -o TARGET | grep -qF "$root/"; then
            say "cannot remake it: something is still mounted below $root"
            return 1
        fi
        rm -rf --one-file-system "$root"
    fi
    rm -rf --one-file-system "$root.new"
    mkdir -p "$(dirname "$root")"
    debootstrap --variant=minbase trixie "$root.new" "$url" >"$root.new.log" 2>&1 ||
        { say "debootstrap failed; its log: $root.new.log"; tail -n 20 "$root.new.log"; return 1; }
    mv "$root.new.log" "$root.new/debootstrap.log"
    mv "$root.new" "$root"
}

install_packages() {
    say "installing the packages scripts/deps.sh names (log: $root/prepare.log)"
    rm -f "$marker"
    cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
    mount_all
    copy_tree
    if ! in_root LIMS_SKIP_WINE=1 bash -c "dpkg --configure -a && cd $inner/src && bash scripts/deps.sh && apt-get clean" \
        >"$root/prepare.log" 2>&1; then
        tail -n 30 "$root/prepare.log"
        say "installing the packages failed"
        return 1
    fi
    unmount_all
    echo "$want" >"$marker"
    say "root prepared"
}

start=$(date +%s)
# One run at a time per root: another run's unmounting would pull the floor from under this one.
mkdir -p "$(dirname "$root")"
exec 9>"$root.lock"
if ! flock -n 9; then
    say "waiting for another run that uses $root"
    flock 9
fi
holding=1
sound || bootstrap
if prepared; then
    say "reusing the prepared root in $root"
else
    install_packages
fi
[ -n "${LIMS_DEBIAN13_PREPARE_ONLY:-}" ] && exit 0

mount_all
copy_tree
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
[ "${1:-}" = --run ] || say "building and testing in the root (Qt $(in_root dpkg-query -W -f='${Version}' qt6-base-dev))"
# The inner run must not start another root, skips the Wine step (a Debian 12 host concern) and
# uses its own build directory inside the root.
if [ "${1:-}" = --run ]; then
    shift
    set +e
    in_root DISPLAY="${DISPLAY:-}" bash -c 'cd "$0" && exec "$@"' "$inner/src" "$@"
    exit
fi
set +e
in_root LIMS_NO_DEBIAN13=1 LIMS_SKIP_WINE=1 LIMS_FUZZ_SECONDS="${LIMS_FUZZ_SECONDS:-30}" \
    LIMS_BUILD_DIR=build LIMS_ONLY_CTEST="${LIMS_ONLY_CTEST:-}" CI="${CI:-}" bash -c 'cd "$0" && exec bash scripts/test "$@"' "$inner/src" "$@"
status=$?
set -e
say "inner run finished with status $status after $(($(date +%s) - start)) s"
exit "$status"
