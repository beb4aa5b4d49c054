#!/usr/bin/env bash
# Runs the built client on the demo package against a game server.
#   scripts/run-demo.sh BUILD_DIR [cityclient run options...]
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
work=$(mktemp -d)

cleanup() {
    if [ -n "$server_pid" ] && kill -0 "$server_pid" 2>/dev/null; then
        kill "$server_pid"
        wait "$server_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

if [ -z "${CITY_GAME_SERVER:-}" ]; then
    "$server" --host 127.0.0.1 --port 0 --http-port 0 --push-ms 2000 >"$work/server.out" &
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

data=()
case " $* " in *" --data "*) ;; *) data=(--data "$work/data") ;; esac

# The run draws headless; say how to see what it draws.
case " $* " in
*" --window "* | *" --screenshot "*) ;;
*) echo "run-demo: drawing headless; to see the city, add --screenshot FILE.png (the last" \
    "frame) or --window, e.g. make run RUN_ARGS='--frames 600 --screenshot /tmp/city.png'" ;;
esac

status=0
"$client" run --package "$build/content/demo" "${data[@]}" --paced "$@" || status=$?
exit "$status"
