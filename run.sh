#!/usr/bin/env bash
# Installs what is missing, builds Packhound, and starts it with the built-in demo client: the
# client simulator plays an IRC client with a small world of channels and bots, so the window
# fills with offers without an IRC client of your own.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)"

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && "${QT_QPA_PLATFORM:-}" != offscreen ]]; then
    cat >&2 <<'TEXT'
There is no display to show Packhound on. On a machine without one, run it on a virtual display:
  xvfb-run -a ./run.sh
TEXT
    exit 1
fi

# Packhound and the client talk over the session bus; start one if this session has none.
if [[ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]]; then
    exec dbus-run-session -- "$0" "$@"
fi

client_published() {
    gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.NameHasOwner io.packhound.dde.mirc 2>/dev/null | grep -q true
}

sim_pid=
if [[ -x build/clientsim/clientsim ]] && ! client_published; then
    echo "Starting the demo client (clientsim with clientsim/worlds/demo.json)"
    # The demo keeps preferences of its own, so that yours stay as they are; it asks the bots by
    # itself and shows their answers opened up.
    export XDG_CONFIG_HOME="$PWD/build/demo-config"
    if [[ ! -f "$XDG_CONFIG_HOME/Vexal/Packhound.conf" ]]; then
        mkdir -p "$XDG_CONFIG_HOME/Vexal"
        printf '[Preferences]\nAuto%%20Ask=1\nAuto%%20Expand=1\n' > "$XDG_CONFIG_HOME/Vexal/Packhound.conf"
    fi
    build/clientsim/clientsim --world clientsim/worlds/demo.json &
    sim_pid=$!
    trap '[[ -n "$sim_pid" ]] && kill "$sim_pid" 2>/dev/null || true' EXIT
elif client_published; then
    echo "A client is already published on the bus; Packhound will use it."
fi

build/app/packhound
