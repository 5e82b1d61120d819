#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Packhound need, and only those
# that are missing. Works as root and through sudo; safe to run again.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools libqt6dbus6
    libgtest-dev libgmock-dev libbenchmark-dev
    dbus dbus-daemon dbus-bin libglib2.0-bin
    fonts-liberation xvfb xauth
    ngircd inspircd iroffer openssl
    weechat-headless weechat-python python3-jeepney python3
    irssi libnet-dbus-perl tmux
    hexchat hexchat-python3 python3-dbus
    znc
)
if [[ "${1:-}" == "--with-fuzz" ]]; then
    packages+=(clang libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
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
