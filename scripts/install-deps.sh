#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Packhound need, and only those
# that are missing. Works as root and through sudo; safe to run again.
#   --with-fuzz  also clang and its libFuzzer runtime
#   --check      installs nothing: lists what is missing and exits 1 if anything is
set -euo pipefail

with_fuzz=false
check=false
for arg in "$@"; do
    case $arg in
        --with-fuzz) with_fuzz=true ;;
        --check) check=true ;;
        *)
            echo "install-deps.sh: unknown option $arg" >&2
            exit 2
            ;;
    esac
done

packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools libqt6dbus6 libqt6sql6-sqlite
    libgtest-dev libgmock-dev libbenchmark-dev
    dbus dbus-daemon dbus-bin libglib2.0-bin
    fonts-liberation xvfb xauth libxcb1-dev
    ngircd inspircd iroffer openssl
    weechat-headless weechat-python python3-jeepney python3
    irssi libnet-dbus-perl tmux
    hexchat hexchat-python3 python3-dbus
    znc
)
if $with_fuzz; then
    packages+=(clang libclang-rt-14-dev)
fi

# One query for them all: every start of run.sh passes here, and a query for each package took a
# good part of a second. A package dpkg does not know is left out of the answer (and fails the
# query), so it counts as missing. Multi-arch packages answer once for each architecture.
declare -A installed=()
while read -r name status; do
    [[ "$status" == "install ok installed" ]] && installed[$name]=1
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
    [[ -n "${installed[$p]:-}" ]] || missing+=("$p")
done
if $check; then
    [[ ${#missing[@]} -eq 0 ]] && exit 0
    echo "${missing[*]}"
    exit 1
fi
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
if [[ $(id -u) -ne 0 ]]; then
    command -v sudo >/dev/null || { echo "Need root or sudo to install: ${missing[*]}" >&2; exit 1; }
    sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
