#!/usr/bin/env bash
# Configures and builds into build/: the targets named on the command line (build.sh quorvik builds the
# program alone), or everything when none is named.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets=()
if [ $# -gt 0 ]; then targets=(--target "$@"); fi
cmake --build "$here/build" -j "$(nproc)" "${targets[@]}"
