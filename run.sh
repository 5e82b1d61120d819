#!/usr/bin/env bash
# Installs what is missing, builds Packhound, and starts it with the built-in demo client: the
# client simulator plays an IRC client with a small world of channels and bots, so the window
# fills with offers without an IRC client of your own.
#
# It builds only the programs it starts, as a Release build in build-run/ (the tests build in
# build/), and shows the build's output only when it fails. Later starts find everything installed
# and built, and open the window in a few seconds.
#
# With --local-network it starts a real IRC network on this machine instead (ngircd with iroffer
# bots, see scripts/local-network), connects packhound-irc to it as the IRC client, and
# stops it all when Packhound exits; received files go to build-run/downloads.
set -euo pipefail
cd "$(dirname "$0")"

mode=demo
case "${1:-}" in
    "") ;;
    --local-network) mode=network ;;
    -h | --help)
        # The comment block at the top of this file, up to its first line of code.
        sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"
        exit 0
        ;;
    *)
        echo "run.sh: unknown option $1 (try --help)" >&2
        exit 2
        ;;
esac

build_dir="build-run"
targets=(packhound clientsim)
[[ $mode == network ]] && targets=(packhound packhound-irc)

# Runs a step with its output in a log of its own, which is shown (its end) only when it fails.
quietly() {
    local log=$1
    shift
    if ! "$@" >"$log" 2>&1; then
        echo "run.sh: that failed; the end of its log follows, the whole of it is in $log" >&2
        tail -n 40 "$log" >&2
        exit 1
    fi
}

# The start on a private session bus (below) runs this script again, which skips what is done.
if [[ -z "${PACKHOUND_RUN_PREPARED:-}" ]]; then
    mkdir -p "$build_dir"
    if ! missing=$(./scripts/install-deps.sh --check); then
        echo "Installing what is missing: $missing"
        quietly "$build_dir/install.log" ./scripts/install-deps.sh
    fi
    # Once configured, the build folder configures itself again when a CMakeLists.txt changes.
    if [[ ! -f "$build_dir/CMakeCache.txt" || ! -f "$build_dir/build.ninja" ]]; then
        echo "Configuring a Release build in $build_dir/"
        launcher=()
        command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
        # The preset "run" (CMakePresets.json): Release, no tests or benchmarks, and each target
        # compiled as one source file, which halves the first build on two cores.
        quietly "$build_dir/configure.log" cmake --preset run -B "$build_dir" "${launcher[@]}"
    fi
    printf -v names '%s, ' "${targets[@]}"
    echo "Building ${names%, }"
    quietly "$build_dir/build.log" cmake --build "$build_dir" --target "${targets[@]}" -j "$(nproc)"
fi
unset PACKHOUND_RUN_PREPARED

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && "${QT_QPA_PLATFORM:-}" != offscreen ]]; then
    cat >&2 <<'TEXT'
There is no display to show Packhound on. On a machine without one, run it on a virtual display:
  xvfb-run -a ./run.sh
TEXT
    exit 1
fi

# Packhound and the client talk over the session bus; start one if this session has none.
if [[ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]]; then
    PACKHOUND_RUN_PREPARED=1 exec dbus-run-session -- "$PWD/${0##*/}" "$@"
fi

client_published() {
    gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.NameHasOwner io.packhound.dde.mirc 2>/dev/null | grep -q true
}

sim_pid=
net_dir=
if [[ $mode == network ]]; then
    client_published && { echo "run.sh: a client is already published on the bus; stop it first" >&2; exit 1; }
    # A folder of its own under /tmp: as root the bots run as another user, who must reach it.
    net_dir=$(mktemp -d -t packhound-network.XXXXXX)
    cleanup() {
        [[ -n "$sim_pid" ]] && kill "$sim_pid" 2>/dev/null || true
        scripts/local-network stop "$net_dir" >/dev/null || true
        rm -rf "$net_dir"
    }
    trap cleanup EXIT
    # A signal would otherwise end the script without its EXIT trap, leaving the network running.
    trap 'exit 130' INT TERM HUP
    echo "Starting a local IRC network with two bots (scripts/local-network)"
    scripts/local-network start "$net_dir" --bots 2 >"$net_dir.env"
    port=$(sed -n 's/^PORT=//p' "$net_dir.env")
    channel=$(sed -n 's/^CHANNEL=//p' "$net_dir.env")
    rm -f "$net_dir.env"
    # Preferences and a kept catalogue of its own, as the demo has: the network's channel to join,
    # asking by itself.
    export XDG_CONFIG_HOME="$PWD/$build_dir/network-config" XDG_DATA_HOME="$PWD/$build_dir/network-data"
    mkdir -p "$XDG_CONFIG_HOME/Vexal" "$build_dir/downloads"
    printf '[Preferences]\nAuto%%20Ask=1\nAuto%%20Expand=1\nJoin%%20List=%s\n' "$channel" \
        >"$XDG_CONFIG_HOME/Vexal/Packhound.conf"
    echo "Connecting packhound-irc to 127.0.0.1:$port as Seeker; its log is $build_dir/client.log"
    "$build_dir/ircclient/packhound-irc" --server "127.0.0.1:$port" --nick Seeker \
        --downloads "$build_dir/downloads" --log "$build_dir/client.log" &
    sim_pid=$!
elif [[ -x "$build_dir/clientsim/clientsim" ]] && ! client_published; then
    echo "Starting the demo client (clientsim with clientsim/worlds/demo.json)"
    # The demo keeps preferences and a catalogue of its own, so that yours stay as they are; it
    # asks the bots by itself and shows their answers opened up.
    export XDG_CONFIG_HOME="$PWD/$build_dir/demo-config" XDG_DATA_HOME="$PWD/$build_dir/demo-data"
    if [[ ! -f "$XDG_CONFIG_HOME/Vexal/Packhound.conf" ]]; then
        mkdir -p "$XDG_CONFIG_HOME/Vexal"
        printf '[Preferences]\nAuto%%20Ask=1\nAuto%%20Expand=1\n' > "$XDG_CONFIG_HOME/Vexal/Packhound.conf"
    fi
    "$build_dir/clientsim/clientsim" --world clientsim/worlds/demo.json &
    sim_pid=$!
    trap '[[ -n "$sim_pid" ]] && kill "$sim_pid" 2>/dev/null || true' EXIT
elif client_published; then
    echo "A client is already published on the bus; Packhound will use it."
fi

echo "Starting Packhound"
"$build_dir/app/packhound"
