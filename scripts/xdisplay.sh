# Sourced by the scripts: starts Xvfb with openbox on a free display and exports DISPLAY.
# The caller's EXIT trap should call lims_stop_display.
lims_start_display() {
    local n=${LIMS_DISPLAY_NUMBER:-90}
    while [ -e "/tmp/.X${n}-lock" ] || [ -e "/tmp/.X11-unix/X${n}" ]; do n=$((n + 1)); done
    Xvfb ":${n}" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
    LIMS_XVFB_PID=$!
    for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X${n}" ] && break; sleep 0.05; done
    export DISPLAY=":${n}"
    openbox >/dev/null 2>&1 &
    LIMS_WM_PID=$!
    for _ in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break; sleep 0.05; done
}
lims_stop_display() {
    # Safe to call twice (once in the flow, once from an EXIT trap) and under set -e.
    local pid
    for pid in ${LIMS_WM_PID:-} ${LIMS_XVFB_PID:-}; do
        kill "$pid" 2>/dev/null || true
    done
    LIMS_WM_PID=""
    LIMS_XVFB_PID=""
    return 0
}
