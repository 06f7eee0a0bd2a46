#!/usr/bin/env bash
# Measures what the standalone application's idle window costs: it starts the application
# on a private virtual display (Xvfb, 1600 x 1000) with a fresh home folder and a null ALSA
# device, lets it settle, and reads the process's CPU time (user + system, from /proc: what
# other work on a shared machine does is not counted, as it would be in wall time) over a
# window of seconds. Each run is reported as percent of one core for the process and for
# its message thread, and the runs' range closes the report. ALSA's
# null device has no clock, so JUCE's audio thread spins on it at a full core: its time is
# left out of the process figure (a sound card paces that thread; its work is the rig's).
# Runs that minimise the window put a small window manager (twm) on the display and
# iconify the window through it (xdotool), as a desktop does.
#   measure-idle-cpu.sh [--app PATH] [--seconds N] [--settle N] [--runs N] [--mode open|minimised|both]
# Needs Xvfb, xdotool, twm and xprop (scripts/install-deps.sh installs them).
set -euo pipefail
cd "$(dirname "$0")/.."

app=build/plugin/target/Pelorin_artefacts/Release/Standalone/Pelorin
seconds=30
settle=8
runs=3
mode=both

while [ $# -gt 0 ]; do
    case "$1" in
        --app) app="$2"; shift 2 ;;
        --seconds) seconds="$2"; shift 2 ;;
        --settle) settle="$2"; shift 2 ;;
        --runs) runs="$2"; shift 2 ;;
        --mode) mode="$2"; shift 2 ;;
        *) echo "unknown argument: $1" >&2; exit 2 ;;
    esac
done

for tool in Xvfb xdotool twm xprop; do
    command -v "$tool" > /dev/null || { echo "$tool is missing: run scripts/install-deps.sh" >&2; exit 1; }
done
[ -x "$app" ] || { echo "no standalone application at $app: build the Pelorin_Standalone target" >&2; exit 1; }

ticks_per_second=$(getconf CLK_TCK)
work="$(mktemp -d)"
xvfb_pid=""
wm_pid=""
app_pid=""

stop_all() {
    for pid in "$app_pid" "$wm_pid" "$xvfb_pid"; do
        [ -n "$pid" ] && kill "$pid" 2> /dev/null && wait "$pid" 2> /dev/null || true
    done
    app_pid="" wm_pid="" xvfb_pid=""
}
trap 'stop_all; rm -rf "$work"' EXIT

# CPU ticks (user + system) of a /proc stat file; the command name may hold spaces, so the
# fields are counted after its closing parenthesis.
cpu_ticks() {
    local stat
    read -r stat < "$1" 2> /dev/null || { echo 0; return; }
    stat="${stat##*) }"
    set -- $stat
    echo $(( ${12} + ${13} ))
}

# Starts the display, the window manager when asked, and the application with a new home.
start_session() {
    local with_wm="$1"
    exec 3> "$work/display"
    Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    exec 3>&-
    for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.1; done
    export DISPLAY=":$(head -n 1 "$work/display")"

    local home="$work/home"
    rm -rf "$home"
    mkdir -p "$home"
    printf 'pcm.!default { type null }\nctl.!default { type hw card 0 }\n' > "$home/.asoundrc"

    if [ "$with_wm" = yes ]; then
        # New windows are placed where they ask to be, not by a click; Xvfb has only the
        # built-in "fixed" font.
        printf 'RandomPlacement\nUsePPosition "on"\nNoGrabServer\n' > "$home/.twmrc"
        for font in TitleFont ResizeFont MenuFont IconFont IconManagerFont; do
            printf '%s "fixed"\n' "$font" >> "$home/.twmrc"
        done
        HOME="$home" twm -f "$home/.twmrc" > "$work/twm.log" 2>&1 &
        wm_pid=$!
        sleep 1
    fi

    HOME="$home" "$app" > "$work/app.log" 2>&1 &
    app_pid=$!

    local window=""
    for _ in $(seq 1 600); do
        kill -0 "$app_pid" 2> /dev/null || { echo "the application ended:" >&2; cat "$work/app.log" >&2; exit 1; }
        window="$(xdotool search --onlyvisible --name '^Pelorin$' 2> /dev/null | head -n 1 || true)"
        [ -n "$window" ] && break
        sleep 0.1
    done
    [ -n "$window" ] || { echo "the application showed no window within 60 s" >&2; exit 1; }
    echo "$window" > "$work/window"
}

# The application's audio device thread (empty when it has none).
audio_thread() {
    local task
    for task in /proc/"$app_pid"/task/*; do
        if [ "$(cat "$task/comm" 2> /dev/null)" = "JUCE ALSA" ]; then
            echo "$task/stat"
            return
        fi
    done
}

# Process ticks less the audio thread's, and the message thread's, read back to back.
read_ticks() {
    local total audio=0 main
    total=$(cpu_ticks "/proc/$app_pid/stat")
    [ -n "$audio_stat" ] && audio=$(cpu_ticks "$audio_stat")
    main=$(cpu_ticks "/proc/$app_pid/task/$app_pid/stat")
    echo $((total - audio)) "$main"
}

measure() {
    local label="$1" before after
    sleep "$settle"
    audio_stat="$(audio_thread)"
    before=($(read_ticks))
    sleep "$seconds"
    after=($(read_ticks))
    awk -v l="$label" -v t=$((after[0] - before[0])) -v m=$((after[1] - before[1])) -v hz="$ticks_per_second" -v s="$seconds" \
        'BEGIN { printf "%-10s process %5.2f %%  message thread %5.2f %%  (of one core over %d s)\n", l, 100 * t / hz / s, 100 * m / hz / s, s }' \
        | tee -a "$work/runs"
}

for run in $(seq 1 "$runs"); do
    if [ "$mode" = open ] || [ "$mode" = both ]; then
        start_session no
        measure "open"
        stop_all
    fi
    if [ "$mode" = minimised ] || [ "$mode" = both ]; then
        start_session yes
        xdotool windowminimize "$(cat "$work/window")"
        sleep 1
        if ! xprop -id "$(cat "$work/window")" WM_STATE | grep -q Iconic; then
            echo "the window manager did not minimise the window" >&2
            exit 1
        fi
        measure "minimised"
        stop_all
    fi
done

awk '{ p = $3; m = $7
       if (! ($1 in n)) { pmin[$1] = pmax[$1] = p; mmin[$1] = mmax[$1] = m }
       n[$1]++
       if (p < pmin[$1]) pmin[$1] = p; if (p > pmax[$1]) pmax[$1] = p
       if (m < mmin[$1]) mmin[$1] = m; if (m > mmax[$1]) mmax[$1] = m }
     END { for (l in n) printf "%-10s %d runs: process %.2f-%.2f %%, message thread %.2f-%.2f %%\n", l, n[l], pmin[l], pmax[l], mmin[l], mmax[l] }' "$work/runs"
