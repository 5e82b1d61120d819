#!/usr/bin/env bash
# Installs what is missing, builds Packhound, and starts it with the built-in demo client.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)"

if [[ ! -x build/app/packhound ]]; then
    cat <<'TEXT'
Packhound is built as far as it exists today: the offer catalogue and its command-line companion.
Try it:
  printf '#1 5x [1.1M] a.zip\n** 1 pack **\nhello\n' | build/cli/packhound-cli intake 'Zed|dcc'
Once the main window and the demo IRC client exist, this command starts the demo client and then
Packhound, and the window fills with the demo bots' offers.
TEXT
    exit 0
fi
exec build/app/packhound
