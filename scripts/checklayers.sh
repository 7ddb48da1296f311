#!/usr/bin/env bash
# Fails when a source file includes a header of a layer above its own (see docs/design.md).
set -euo pipefail
src="$(cd "$(dirname "$0")/../src" && pwd)"
status=0
# folder: the folders it must not include
rules=(
    "platform:data controls main records setup app"
    "data:controls main records setup app"
    "controls:main records setup"
    "records:main setup"
    "setup:main records"
)
for rule in "${rules[@]}"; do
    folder="${rule%%:*}"
    for above in ${rule#*:}; do
        if hits=$(grep -rn "#include \"$above/" "$src/$folder"); then
            echo "$folder includes $above:"
            echo "$hits"
            status=1
        fi
    done
done
# Only the start-up knows every window; the rest of app/ is the frame the windows are given.
if hits=$(grep -rln '#include "\(main\|records\|setup\)/' "$src/app" | grep -v '/startup.cpp$\|/main.cpp$'); then
    echo "app/ beyond start-up includes windows:"
    echo "$hits"
    status=1
fi
exit $status
