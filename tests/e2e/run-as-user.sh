#!/usr/bin/env bash
# Runs a test program on a private session bus of its own, as an ordinary user when started as root.
#
#   tests/e2e/run-as-user.sh PROGRAM [ARGUMENTS...]
#
# Some IRC clients will not start plainly as root (HexChat first shows a modal "running as root"
# dialog and loads no plugin until someone closes it). A session bus takes only its own user, and
# Packhound and the bridges refuse callers of another user, so the whole test runs as that user:
# the program with Packhound's window in it, its bus, and the client it starts. As root that is
# PACKHOUND_TEST_USER (default "nobody"), with a home of its own in a fresh temporary folder;
# as anyone else the program runs as it is.
set -euo pipefail

(($# >= 1)) || { echo "usage: $0 PROGRAM [ARGUMENTS...]" >&2; exit 2; }

if ((EUID != 0)); then
    exec dbus-run-session -- "$@"
fi

user=${PACKHOUND_TEST_USER:-nobody}
group=$(id -gn "$user")
as_user=(setpriv --reuid "$user" --regid "$group" --clear-groups)

# The program, the scripts and the bridges it starts are read from the build and source folders.
# A CI machine is ours to arrange: where a folder above the checkout keeps others out (a clone
# under /root, say), others may pass through it, though still not list it.
if [[ -n "${CI:-}" ]] && ! "${as_user[@]}" test -x "$1"; then
    for folder in "$(cd "$(dirname "$0")/../.." && pwd)" "$(dirname "$(realpath "$1")")"; do
        while [[ "$folder" != / ]]; do
            if ! "${as_user[@]}" test -x "$folder"; then
                echo "$0: letting $user pass through $folder" >&2
                chmod o+x "$folder"
            fi
            folder=$(dirname "$folder")
        done
    done
fi
if ! "${as_user[@]}" test -x "$1"; then
    echo "$0: user $user cannot run $1; its folders must be readable and searchable by others" >&2
    exit 1
fi

home=$(mktemp -d "${TMPDIR:-/tmp}/packhound-test-home.XXXXXX")
trap 'rm -rf -- "$home"' EXIT
chown "$user:$group" "$home"

# Not exec: the trap removes the home afterwards.
status=0
"${as_user[@]}" env -u XDG_RUNTIME_DIR -u DBUS_SESSION_BUS_ADDRESS \
    HOME="$home" USER="$user" LOGNAME="$user" \
    XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    XDG_CACHE_HOME="$home/.cache" XDG_STATE_HOME="$home/.local/state" \
    TMPDIR=/tmp \
    dbus-run-session -- "$@" || status=$?
exit "$status"
