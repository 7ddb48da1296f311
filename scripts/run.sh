#!/usr/bin/env bash
# Sets up, builds and starts the program. Without a display it starts under xvfb-run.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/scripts/setup.sh"
bash "$here/scripts/build.sh"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    exec xvfb-run -a "$here/build/quorvik" "$@"
fi
exec "$here/build/quorvik" "$@"
