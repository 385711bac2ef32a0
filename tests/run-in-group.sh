#!/usr/bin/env bash
# Runs one test program as the leader of a process group of its own, and ends that group when the
# test is over. A test that aborts (a QtTest time-out, a crash) can leave the web engine's helper
# processes or a fixture server behind; they hold the test's output open, and ctest would wait for
# them for ever.
set -u
setsid "$@" &
test_pid=$!
# ctest ends a test that runs past its time-out with SIGTERM/SIGKILL to this script: pass it on.
trap 'kill -TERM -- "-$test_pid" 2>/dev/null; exit 143' TERM INT HUP
wait "$test_pid"
status=$?
kill -TERM -- "-$test_pid" 2>/dev/null
exit "$status"
