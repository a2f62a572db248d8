#!/usr/bin/env bash
# Runs a command beside a private X server and/or a private audio server,
# never the user's own, and stops them when it ends:
#
#   scripts/private_session.sh [--display[=WxH]] [--sound] [--] COMMAND [ARG...]
#
#   --display   Xvfb on a display number nobody uses (the server picks it and
#               says which), screen WxH at 24 bits (default 1280x1024);
#               DISPLAY names it.
#   --sound     PulseAudio with no default script (-n), no session bus, its
#               socket, runtime and configuration folders in the scratch
#               folder, one null sink `out` at 48 kHz (its monitor,
#               `out.monitor`, records what it plays) as the default;
#               PULSE_SERVER names it.  Its log is $QV_SESSION/pulse.log.
#
# The servers' process ids are in $QV_SESSION/xvfb.pid and pulse.pid (for a
# script that measures what the server itself spends).
#
# The command gets QV_SESSION, a scratch folder of its own that goes with
# the session, and the session's exit status is the command's.  Ctrl+C or
# SIGTERM reaches the command, then the servers stop.  A script that needs a
# session for all of its steps runs itself again inside one:
#
#   [[ -n ${QV_SESSION:-} ]] || exec scripts/private_session.sh --display -- "$0" "$@"
set -euo pipefail

usage() {
    echo "usage: scripts/private_session.sh [--display[=WxH]] [--sound] [--] COMMAND [ARG...]" >&2
    exit 2
}

display=""
sound=0
while (($#)); do
    case $1 in
    --display) display=1280x1024 ;;
    --display=*)
        display=${1#--display=}
        [[ $display =~ ^[0-9]+x[0-9]+$ ]] || usage
        ;;
    --sound) sound=1 ;;
    --) shift; break ;;
    -*) usage ;;
    *) break ;;
    esac
    shift
done
(($#)) || usage

session=$(mktemp -d "${TMPDIR:-/tmp}/qv-session.XXXXXX")
pids=()
command_pid=""
cleanup() {
    local pid
    [[ -z $command_pid ]] || kill -TERM "$command_pid" 2>/dev/null || true
    for pid in "${pids[@]}"; do
        kill -TERM "$pid" 2>/dev/null || true
    done
    for pid in "${pids[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$session"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Waits up to ten seconds for `test` to succeed.
wait_for() {
    local _
    for _ in $(seq 100); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

if [[ -n $display ]]; then
    Xvfb -displayfd 5 -screen 0 "${display}x24" -nolisten tcp 5>"$session/display" \
        >"$session/xvfb.log" 2>&1 &
    pids+=($!)
    echo $! >"$session/xvfb.pid"
    if ! wait_for test -s "$session/display"; then
        echo "private_session: Xvfb did not start:" >&2
        cat "$session/xvfb.log" >&2
        exit 1
    fi
    export DISPLAY=:$(<"$session/display")
fi

if ((sound)); then
    mkdir -p "$session/pulse/runtime"
    env -u DBUS_SESSION_BUS_ADDRESS -u DISPLAY -u PULSE_SERVER HOME="$session/pulse" \
        XDG_RUNTIME_DIR="$session/pulse/runtime" XDG_CONFIG_HOME="$session/pulse" \
        pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
        -L "module-native-protocol-unix socket=$session/pulse/native auth-anonymous=1" \
        -L "module-null-sink sink_name=out rate=48000" >"$session/pulse.log" 2>&1 &
    pids+=($!)
    echo $! >"$session/pulse.pid"
    export PULSE_SERVER=unix:$session/pulse/native
    if ! wait_for pactl info >/dev/null 2>&1; then
        echo "private_session: the audio server did not start:" >&2
        cat "$session/pulse.log" >&2
        exit 1
    fi
    pactl set-default-sink out
fi

export QV_SESSION=$session
"$@" &
command_pid=$!
status=0
wait "$command_pid" || status=$?
command_pid=""
exit "$status"
