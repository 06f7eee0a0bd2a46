#!/usr/bin/env bash
# Starts the standalone application on the current X display with a null ALSA device (no
# sound card needed), waits until its audio device runs, lets it play for a few seconds,
# then interrupts it the way JUCE's applications take as "quit" (SIGINT) and expects a
# clean exit that saved the application's settings. Start-up is awaited, not timed: only
# a generous hang guard limits it.
#   standalone_smoke.sh PATH_TO_STANDALONE PATH_TO_PRIVATE_HOME_TOOL [SECONDS]
set -euo pipefail

app="$1"
home_tool="$2"
seconds="${3:-2}"
startup_limit=60

if [ -z "${DISPLAY:-}" ]; then
    echo "no X display: run under xvfb-run" >&2
    exit 1
fi

# A home of its own, outside the temporary folders as every test's home: the application's
# settings, its library and ALSA's user configuration go there. The session bus is one that
# does not exist, so the application reaches no keyring and starts no bus of its own.
home="$("$home_tool" create $$)"
trap '"$home_tool" remove "$home"' EXIT
cat > "$home/.asoundrc" <<'ALSA'
pcm.!default { type null }
ctl.!default { type hw card 0 }
ALSA

HOME="$home" DBUS_SESSION_BUS_ADDRESS="unix:path=$home/no-session-bus" \
    env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME -u XDG_STATE_HOME "$app" > "$home/output.log" 2>&1 &
pid=$!

ended_by_itself() {
    wait "$pid" && status=0 || status=$?
    echo "the application ended by itself with status $status:" >&2
    cat "$home/output.log" >&2
    exit 1
}

# JUCE's ALSA device runs its own thread while the device plays: until it appears the null
# device is not open and the application runs no audio at all.
audio_running() {
    grep -qx "JUCE ALSA" /proc/"$pid"/task/*/comm 2> /dev/null
}

waited=0
until audio_running; do
    kill -0 "$pid" 2> /dev/null || ended_by_itself
    if [ "$waited" -ge $((startup_limit * 10)) ]; then
        echo "the application opened no audio device within ${startup_limit} s" >&2
        cat "$home/output.log" >&2
        kill -KILL "$pid"
        exit 1
    fi
    sleep 0.1
    waited=$((waited + 1))
done

# Playing for a while must neither end it nor stop its audio.
sleep "$seconds"
kill -0 "$pid" 2> /dev/null || ended_by_itself
if ! audio_running; then
    echo "the application's audio device stopped" >&2
    cat "$home/output.log" >&2
    kill -KILL "$pid"
    exit 1
fi

kill -INT "$pid"
status=0
for _ in $(seq 1 100); do
    kill -0 "$pid" 2> /dev/null || break
    sleep 0.1
done
if kill -0 "$pid" 2> /dev/null; then
    echo "the application did not quit within 10 s of SIGINT" >&2
    kill -KILL "$pid"
    exit 1
fi
wait "$pid" || status=$?

cat "$home/output.log"
if [ "$status" -ne 0 ]; then
    echo "the application quit with status $status" >&2
    exit 1
fi
if [ ! -f "$home/.config/Pelorin.settings" ]; then
    echo "the application quit without saving its settings" >&2
    exit 1
fi
echo "the standalone application played ${seconds} s and quit cleanly"
