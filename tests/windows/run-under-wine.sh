#!/usr/bin/env bash
# Builds the program's Windows core (src/platform/win32core_win.cpp) and its test program with
# mingw-w64 and runs it under Wine on $DISPLAY: real windows, real messages, a real child process.
# Wine and the cross compiler are installed by scripts/deps.sh, so either missing is a failure.
# LIMS_SKIP_WINE=1 skips the run (exit 77) and says so.
set -euo pipefail
cd "$(dirname "$0")/../.."

if [ -n "${LIMS_SKIP_WINE:-}" ]; then
    echo "LIMS_SKIP_WINE is set: the Windows core is NOT run under Wine"
    exit 77
fi
cxx=x86_64-w64-mingw32-g++
for tool in "$cxx" wine wineserver; do
    if ! command -v "$tool" >/dev/null; then
        echo "$tool not found: scripts/deps.sh installs it (g++-mingw-w64-x86-64, wine, wine64)" >&2
        exit 1
    fi
done
if [ -z "${DISPLAY:-}" ]; then
    echo "no DISPLAY: the Windows core needs an X server to run under Wine" >&2
    exit 1
fi

work=$(mktemp -d)
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Ends this prefix's Wine processes (its server, its desktop process) and nothing else.
trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$work"' EXIT

"$cxx" -std=c++20 -O1 -Wall -Wextra -Wpedantic -Wold-style-cast -Woverloaded-virtual -Wnon-virtual-dtor -Werror \
    -DUNICODE -D_UNICODE -DNOMINMAX -Isrc/platform \
    tests/windows/tst_win32core.cpp src/platform/win32core_win.cpp src/platform/sessionconsent.cpp \
    -static -o "$work/tst_win32core.exe"

# The first run also makes the prefix (10 s or more).
status=0
# Wine's notes on making the prefix are left out; a 64-bit-only Wine has no 32-bit rundll32.
timeout 300 wine "$work/tst_win32core.exe" 2> >(grep -v -F -e 'rundll32.exe": c0000135' \
    -e 'the configuration directory' -e 'has been updated' >&2) || status=$?
exit "$status"
