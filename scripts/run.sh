#!/usr/bin/env bash
# Sets up, builds the program alone (the tests and benchmarks are built by scripts/test.sh) and starts it.
# Without a display it starts under xvfb-run, with openbox as the window manager so that windows are
# activated and focused as on a desktop.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/scripts/setup.sh"
bash "$here/scripts/build.sh" quorvik
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    exec xvfb-run -a bash -c 'openbox >/dev/null 2>&1 & exec "$0" "$@"' "$here/build/quorvik" "$@"
fi
exec "$here/build/quorvik" "$@"
