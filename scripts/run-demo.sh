#!/usr/bin/env bash
# Runs the built client on the demo package against a game server.
#   scripts/run-demo.sh BUILD_DIR [cityclient run options...]
# Without options it picks what fits the machine: with a display, a window to
# play in (mouse as touch, wheel or Ctrl+drag to pinch);
# without one, the scripted tour headless, its pictures in a folder it names.
# The client's log goes to a file (named at the start); the terminal shows the
# few lines that say what the run is doing.
# The client connects to CITY_GAME_SERVER (host:port). When that is not set,
# a demo-server is started on a free loopback port for the length of the run,
# with its translation route as the account server (CITY_ACCOUNT_SERVER).
# Frames are paced in real time so the server's answers arrive during the run.
# Without --data the run plays from a fresh data directory, so bundles left by
# an earlier build in the default one cannot stand in for the package's.
set -euo pipefail

build=${1:?usage: run-demo.sh BUILD_DIR [cityclient run options...]}
shift
client="$build/app/cityclient"
server="$build/tools/demo-server/demo-server"
server_pid=
client_pid=
work=$(mktemp -d)

cleanup() {
    # A background client does not get the terminal's Ctrl+C; pass it on.
    if [ -n "$client_pid" ] && kill -0 "$client_pid" 2>/dev/null; then
        kill -TERM "$client_pid"
        wait "$client_pid" 2>/dev/null || true
    fi
    if [ -n "$server_pid" ] && kill -0 "$server_pid" 2>/dev/null; then
        kill "$server_pid"
        wait "$server_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

if [ -z "${CITY_GAME_SERVER:-}" ]; then
    # In a session of its own, so the terminal's Ctrl+C reaches the client
    # only; the server is stopped once the client has ended.
    setsid "$server" --host 127.0.0.1 --port 0 --http-port 0 --push-ms 2000 >"$work/server.out" &
    server_pid=$!
    # The server prints "listening <port> <short port>" once it accepts.
    for _ in $(seq 100); do
        grep -q '^listening ' "$work/server.out" && break
        kill -0 "$server_pid" 2>/dev/null || { echo "run-demo: demo-server failed" >&2; exit 1; }
        sleep 0.1
    done
    port=$(awk '/^listening /{print $2; exit}' "$work/server.out")
    [ -n "$port" ] || { echo "run-demo: demo-server did not start" >&2; exit 1; }
    echo "run-demo: demo-server listening on 127.0.0.1:$port"
    export CITY_GAME_SERVER="127.0.0.1:$port"
    # Printed before the listening line.
    http_port=$(awk '/^http /{print $2; exit}' "$work/server.out")
    if [ -z "${CITY_ACCOUNT_SERVER:-}" ] && [ -n "$http_port" ]; then
        export CITY_ACCOUNT_SERVER="http://127.0.0.1:$http_port"
    fi
fi

keep=${CITY_DEMO_KEEP:-$(mktemp -d /tmp/cityclient-demo.XXXXXX)}
mkdir -p "$keep"
log="$keep/cityclient.log"

args=("$@")
if [ ${#args[@]} -eq 0 ]; then
    if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
        echo "run-demo: opening a window: the mouse is a finger, the wheel or Ctrl+drag" \
            "pinches; close it or press Ctrl+C to end"
        echo "run-demo: keys: F1 or \` shows or hides the diagnostics overlay;" \
            "Escape or Backspace is the Back key (it hides or shows the panel)"
        args=(--window)
    else
        echo "run-demo: no display; playing the scripted tour headless"
        args=(--tour "$keep/tour")
    fi
fi

data=()
case " ${args[*]} " in *" --data "*) ;; *) data=(--data "$work/data") ;; esac
# A tour plays on the stepped clock; anything else in real time so the
# server's answers arrive during the run.
paced=(--paced)
case " ${args[*]} " in *" --tour "*) paced=() ;; esac

echo "run-demo: the client's log is $log"
status=0
"$client" run --package "$build/content/demo" "${data[@]}" "${paced[@]}" "${args[@]}" \
    >"$log" 2>&1 &
client_pid=$!
# The lines worth reading as they come: stops, pictures, the chat line, errors,
# and the client's own word on why it failed.
tail -n +1 -F --pid="$client_pid" "$log" 2>/dev/null |
    grep --line-buffered -E 'Tour: (stop|[0-9]+ pictures)|chat line in|Session: logged in|\[(error|critical)\]|^cityclient: ' |
    sed -u -E 's/^\[[0-9:.]+\] \[[a-z]+\] /  /' &
wait "$client_pid" || status=$?
sleep 0.2
case " ${args[*]} " in
*" --tour "*)
    for ((i = 0; i < ${#args[@]}; i++)); do
        [ "${args[$i]}" = "--tour" ] && echo "run-demo: the tour's pictures are in ${args[$((i + 1))]}"
    done ;;
esac
[ "$status" -eq 0 ] || echo "run-demo: the client ended with status $status; see $log"
exit "$status"
