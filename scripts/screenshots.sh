#!/usr/bin/env bash
# Takes the README's pictures on a virtual X display (Debian's xvfb): builds what they need in
# `build` and writes them into docs/.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target about_screenshot
mkdir -p docs
xvfb-run -a -s "-screen 0 1024x768x24" build/tests/widgets/about_screenshot docs/about.png
echo "Wrote docs/about.png"

# The main window beside the demo client, fifty seconds after it started asking.
cmake --build build --target window_screenshot clientsim
xvfb-run -a -s "-screen 0 1024x768x24" dbus-run-session -- bash -c '
    build/clientsim/clientsim --world clientsim/worlds/demo.json >/dev/null &
    sim=$!
    sleep 2
    SCREENSHOT_WAIT_MS=50000 build/tests/mainwindow/window_screenshot docs/mainwindow.png
    kill $sim'
echo "Wrote docs/mainwindow.png"

# The search beside the tree, on the same demo: every ISO image above a gigabyte.
xvfb-run -a -s "-screen 0 1280x800x24" dbus-run-session -- bash -c '
    build/clientsim/clientsim --world clientsim/worlds/demo.json >/dev/null &
    sim=$!
    sleep 2
    SCREENSHOT_WAIT_MS=60000 SCREENSHOT_QUERY="iso >1G" build/tests/mainwindow/window_screenshot docs/search.png
    kill $sim'
echo "Wrote docs/search.png"
