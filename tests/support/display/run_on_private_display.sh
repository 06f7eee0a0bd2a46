#!/usr/bin/env bash
# Runs one test process on an X server of its own.
#
# A window that takes the keyboard focus on a shared display takes it from every other
# process's window there, so tests that check where the focus is fail by chance whenever
# ctest runs them beside other window tests on one server. Each process gets its own
# virtual display (the same screen xvfb-run gives) and the server ends with the process.
# Without Xvfb the test runs on whatever display it was given.
set -u

if ! command -v Xvfb > /dev/null 2>&1; then
    exec "$@"
fi

dir=$(mktemp -d "${TMPDIR:-/tmp}/pelorin-display.XXXXXX") || exec "$@"
# -displayfd lets the server pick a free display number and report it once it accepts
# connections, so parallel starts never race for a number.
Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3> "$dir/display" 2> "$dir/server.log" &
server=$!

# A generous guard only: a loaded machine can take seconds to start a server.
for _ in $(seq 1 1200); do
    [ -s "$dir/display" ] && break
    kill -0 "$server" 2> /dev/null || break
    sleep 0.05
done
if [ ! -s "$dir/display" ]; then
    echo "run_on_private_display: Xvfb did not start: $(cat "$dir/server.log")" >&2
    kill "$server" 2> /dev/null
    rm -rf "$dir"
    exit 1
fi

export DISPLAY=":$(head -n 1 "$dir/display")"
"$@"
status=$?
kill "$server" 2> /dev/null
wait "$server" 2> /dev/null
rm -rf "$dir"
exit "$status"
