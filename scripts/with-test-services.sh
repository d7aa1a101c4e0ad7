#!/usr/bin/env bash
# Runs a command inside a private D-Bus session with a throw-away, unlocked
# credential store, and with private home, config, data, cache and runtime
# folders, so that tests never touch a real keyring or profile:
#   scripts/with-test-services.sh COMMAND [ARGS...]
# Everything is removed afterwards; the command's exit status is passed on.
set -euo pipefail

self=$(readlink -f "${BASH_SOURCE[0]}")

if [ "${1-}" != "--inside-session" ]; then
    if [ $# -eq 0 ]; then
        echo "usage: $0 COMMAND [ARGS...]" >&2
        exit 2
    fi
    root=$(mktemp -d "${TMPDIR:-/tmp}/tavrin-services.XXXXXX")
    trap 'rm -rf "$root"' EXIT
    mkdir -m 700 "$root/home" "$root/config" "$root/data" "$root/cache" "$root/runtime"
    export HOME=$root/home XDG_CONFIG_HOME=$root/config XDG_DATA_HOME=$root/data \
        XDG_CACHE_HOME=$root/cache XDG_RUNTIME_DIR=$root/runtime
    # The credential library picks its backend from the desktop; with none
    # named it takes the Secret Service, which is the daemon started below.
    unset XDG_CURRENT_DESKTOP DESKTOP_SESSION KDE_SESSION_VERSION KDE_FULL_SESSION \
        GNOME_DESKTOP_SESSION_ID GNOME_KEYRING_CONTROL
    status=0
    dbus-run-session -- "$self" --inside-session "$@" || status=$?
    exit $status
fi
shift

secrets_owned() {
    local reply
    reply=$(dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null) || return 1
    [[ $reply == *"boolean true"* ]]
}

# The keyring's password only unlocks this throw-away keyring; a fresh random
# one each run keeps even that out of the script.
keyring_password=$(head -c 24 /dev/urandom | base64)
printf '%s' "$keyring_password" |
    gnome-keyring-daemon --foreground --unlock --components=secrets \
        >/dev/null 2>"$XDG_RUNTIME_DIR/keyring.log" &
keyring_pid=$!
unset keyring_password
trap 'kill "$keyring_pid" 2>/dev/null || true; wait "$keyring_pid" 2>/dev/null || true' EXIT

# Until the daemon owns the name, a client would make the bus start another,
# locked keyring; wait for ours (bounded) before running the command.
for _ in $(seq 100); do
    secrets_owned && break
    sleep 0.1
done
if ! secrets_owned; then
    echo "with-test-services: the credential store did not start:" >&2
    cat "$XDG_RUNTIME_DIR/keyring.log" >&2
fi

# Tests that use the store look for this, so that outside this script they
# skip instead of touching the keyring of whoever runs them.
export TAVRIN_TEST_SERVICES=1
status=0
"$@" || status=$?
exit $status
