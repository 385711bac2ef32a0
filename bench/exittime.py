#!/usr/bin/env python3
"""Time to exit: from SIGTERM or SIGINT (and, for comparison, from the confirming key) to the
end of the program's process and of every process it started (a process that has ended but
not yet been collected by whoever adopted it counts as ended), with and without a dialog up.
The goal is under 2 s in every case. Not a test: it prints a table and fails nothing.

    cmake --build build --target QuorLimsDemo_e2e
    source scripts/xdisplay.sh; lims_start_display
    LIMS_E2E_PROGRAM=build/tests/e2e/QuorLimsDemo_e2e python3 bench/exittime.py [--runs 5]
    lims_stop_display

Uses the whole-program checks' fixture server and program helpers (tests/e2e/e2e.py): a fresh
home per run, the fixture's start page, in the mode each case names.
"""

import argparse
import os
import signal
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import e2e  # noqa: E402

GOAL_S = 2.0


def nothing_up(program, fixture):
    pass


def confirmation_up(program, fixture):
    program.request_close()


def page_alert_up(program, fixture):
    assert e2e.wait_for(lambda: fixture.requested("/alert-due"), timeout=10), "no alert came due"
    assert e2e.wait_for(program.other_windows, timeout=10), "the page's alert did not show"


def confirmation_with_an_alert_waiting(program, fixture):
    program.request_close()
    assert e2e.wait_for(lambda: fixture.requested("/alert-due"), timeout=10), "no alert came due"


def signal_sender(sig):
    return lambda program: os.kill(program.process.pid, sig)


def confirm(program):
    e2e.key("Tab", "Return")


# name, fixture mode, what is up when the end is asked for, how it is asked for
CASES = [
    ("SIGTERM, idle page", "ok", nothing_up, signal_sender(signal.SIGTERM)),
    ("SIGINT, idle page", "ok", nothing_up, signal_sender(signal.SIGINT)),
    ("SIGTERM, exit confirmation up", "ok", confirmation_up, signal_sender(signal.SIGTERM)),
    ("SIGINT, exit confirmation up", "ok", confirmation_up, signal_sender(signal.SIGINT)),
    ("SIGTERM, page alert up", "late-alert", page_alert_up, signal_sender(signal.SIGTERM)),
    ("SIGINT, page alert up", "late-alert", page_alert_up, signal_sender(signal.SIGINT)),
    ("SIGTERM, confirmation up, page alert waiting", "late-alert",
     confirmation_with_an_alert_waiting, signal_sender(signal.SIGTERM)),
    ("SIGTERM, page sends a beacon on pagehide", "beacon", nothing_up, signal_sender(signal.SIGTERM)),
    ("confirmed close (Tab, Enter), idle page", "ok", confirmation_up, confirm),
]


def live_members(sid):
    """Processes of the session sid that still run; a zombie has ended and only waits for
    whoever adopted it (here the machine's first process) to collect it."""
    members = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        # After the command's closing parenthesis: state, ppid, pgrp, session, ...
        if int(fields[3]) == sid and fields[0] != "Z":
            members.append(int(entry))
    return members


def group_gone(sid, timeout):
    """Waits until no process of the program's session runs; True when that happened in time."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if not live_members(sid):
            return True
        time.sleep(0.01)
    return False


def measure(mode, prepare, ask):
    """Seconds from the request to the program's end and to its last process's end; None for a
    run that did not end within 30 s."""
    fixture = e2e.Fixture()
    fixture.mode = mode
    program = e2e.Program(fixture.start_url)
    try:
        assert e2e.wait_for(fixture.page_loaded), "the start page did not load"
        prepare(program, fixture)
        start = time.monotonic()
        ask(program)
        status = program.exit_status(timeout=30)
        ended = time.monotonic() - start
        if status is None:
            return None, None
        all_gone = time.monotonic() - start if group_gone(program.process.pid, 30) else None
        return ended, all_gone
    finally:
        program.stop()
        fixture.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    if not e2e.PROGRAM or not os.environ.get("DISPLAY"):
        raise SystemExit("LIMS_E2E_PROGRAM and DISPLAY must be set")
    if os.geteuid() == 0:
        os.environ["QTWEBENGINE_DISABLE_SANDBOX"] = "1"
    print("| case | program ended: median (range) s | last process ended: median (range) s | goal < %.0f s |"
          % GOAL_S)
    print("|---|---|---|---|")
    for name, mode, prepare, ask in CASES:
        runs = [measure(mode, prepare, ask) for _ in range(args.runs)]
        ended = [r[0] for r in runs if r[0] is not None]
        gone = [r[1] for r in runs if r[1] is not None]
        if len(ended) < len(runs) or len(gone) < len(runs):
            print("| %s | did not end %d of %d times | | missed |"
                  % (name, len(runs) - min(len(ended), len(gone)), len(runs)), flush=True)
            continue
        print("| %s | %.2f (%.2f-%.2f) | %.2f (%.2f-%.2f) | %s |"
              % (name, statistics.median(ended), min(ended), max(ended), statistics.median(gone),
                 min(gone), max(gone), "met" if max(gone) < GOAL_S else "missed"), flush=True)


if __name__ == "__main__":
    main()
