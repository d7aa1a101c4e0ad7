#!/usr/bin/env bash
# Starts and stops a real TinyMUX server (Debian package tinymux) for tests:
#   tinymux.sh start DIR PORT [OWNER]
#       make a game in DIR (unless there is one), serve it on 127.0.0.1:PORT,
#       return once the welcome screen is served; with OWNER, a process id,
#       the server is also stopped when that process ends
#   tinymux.sh stop DIR
#       stop the game in DIR and wait until it has ended
# A new game's first login is "connect wizard potrzebie".
set -euo pipefail

readonly start_timeout=30
readonly stop_timeout=30

die() {
    echo "tinymux.sh: $*" >&2
    exit 1
}

# tinymux-install makes DIR/tinymux/game: copies of the configuration and
# links to the installed server and texts.
game_dir() {
    echo "$1/tinymux/game"
}

make_game() {
    local dir=$1 port=$2 game
    game=$(game_dir "$dir")
    [ -x /usr/games/tinymux-install ] || die "tinymux is not installed (apt-get install tinymux)"
    (cd "$dir" && /usr/games/tinymux-install >/dev/null) || die "tinymux-install failed in $dir"
    # Loopback only: a test server has no business on the network.
    sed -i -e '/^port[[:space:]]/d' -e '/^ip_address[[:space:]]/d' "$game/netmux.conf"
    printf 'port %s\nip_address 127.0.0.1\n' "$port" >>"$game/netmux.conf"
}

# True once a connection to the port is answered with the welcome screen's
# first line.
serves_welcome() {
    local port=$1 welcome=$2
    timeout 5 bash -c 'exec 3<>"/dev/tcp/127.0.0.1/$0" && grep -a -q -F -m1 -- "$1" <&3' \
        "$port" "$welcome" 2>/dev/null
}

# True while the process runs; a zombie has ended, even if no one has reaped
# it yet (a container's first process may never do so).
running() {
    local stat
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
    stat=${stat##*) }
    [ "${stat%% *}" != Z ]
}

is_netmux() {
    [ "$(cat "/proc/$1/comm" 2>/dev/null)" = netmux ] && running "$1"
}

game_pid() {
    local game pid proc
    game=$(readlink -f "$1")
    if [ -r "$game/netmux.pid" ]; then
        pid=$(cat "$game/netmux.pid")
        if [ -n "$pid" ] && is_netmux "$pid"; then
            echo "$pid"
            return
        fi
    fi
    # No usable pid file: look for a netmux working in this game directory.
    for proc in /proc/[0-9]*; do
        pid=${proc#/proc/}
        if is_netmux "$pid" && [ "$(readlink "$proc/cwd" 2>/dev/null)" = "$game" ]; then
            echo "$pid"
            return
        fi
    done
}

start() {
    local dir=$1 port=$2 owner=$3 game welcome started
    [[ $port =~ ^[0-9]+$ ]] || die "bad port: $port"
    [[ $owner =~ ^[0-9]*$ ]] || die "bad owner process id: $owner"
    mkdir -p "$dir"
    dir=$(readlink -f "$dir")
    game=$(game_dir "$dir")
    if [ -d "$game" ]; then
        sed -i -e "s/^port[[:space:]].*/port $port/" "$game/netmux.conf"
    else
        make_game "$dir" "$port"
    fi
    [ -z "$(game_pid "$game")" ] || die "a server is already running in $game"

    (cd "$game" && ./Startmux </dev/null >/dev/null 2>&1) || die "Startmux failed in $game"

    welcome=$(head -n 1 "$game/text/connect.txt")
    started=$SECONDS
    until serves_welcome "$port" "$welcome"; do
        # A server that cannot start (its port taken, say) ends at once; give
        # it a moment to get going before taking its absence for that.
        if [ $((SECONDS - started)) -ge 2 ] && [ -z "$(game_pid "$game")" ]; then
            start_failed "$game" "the server ended"
        fi
        if [ $((SECONDS - started)) -ge $start_timeout ]; then
            stop "$dir"
            start_failed "$game" "no welcome screen on port $port after ${start_timeout}s"
        fi
        sleep 0.2
    done
    [ -z "$owner" ] || watch_owner "$owner" "$dir"
}

# A test that crashes never stops its server; a detached watcher does it
# once the test's process is gone.
watch_owner() {
    local owner=$1 dir=$2
    (
        while running "$owner"; do
            sleep 1
        done
        stop "$dir"
    ) </dev/null >/dev/null 2>&1 &
    disown
}

start_failed() {
    local game=$1 why=$2
    echo "tinymux.sh: $why; the server's log ends:" >&2
    tail -n 20 "$game"/*.log >&2 2>/dev/null || true
    exit 1
}

stop() {
    local dir=$1 game pid deadline
    game=$(game_dir "$dir")
    [ -d "$game" ] || return 0
    pid=$(game_pid "$game")
    if [ -n "$pid" ]; then
        # On SIGTERM the server writes its database and ends cleanly.
        kill -TERM "$pid" 2>/dev/null || true
        deadline=$((SECONDS + stop_timeout))
        while running "$pid"; do
            if [ $SECONDS -ge $deadline ]; then
                kill -KILL "$pid" 2>/dev/null || true
                break
            fi
            sleep 0.1
        done
    fi
    rm -f "$game/netmux.pid"
}

case "${1-}" in
start)
    [ $# -eq 3 ] || [ $# -eq 4 ] || die "usage: tinymux.sh start DIR PORT [OWNER]"
    start "$2" "$3" "${4-}"
    ;;
stop)
    [ $# -eq 2 ] || die "usage: tinymux.sh stop DIR"
    stop "$2"
    ;;
*)
    die "usage: tinymux.sh start DIR PORT [OWNER] | stop DIR"
    ;;
esac
