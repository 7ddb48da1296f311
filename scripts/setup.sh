#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need (only those missing), and
# generates the locales that the tests run user sessions in (only those missing).
set -euo pipefail
packages=(
    g++ cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libsqlite3-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth fonts-dejavu-core
    openbox xdotool x11-utils
    locales poppler-utils
)
sudo_cmd=""
if [ "$(id -u)" -ne 0 ]; then sudo_cmd="sudo"; fi
missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    $sudo_cmd apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The locales of the tests' sessions: listed in /etc/locale.gen (so that locale-gen keeps them) and
# compiled when `locale -a` does not name them yet.
generated="$(locale -a 2>/dev/null || true)"
for name in en_US de_DE fr_FR; do
    if ! grep -qx "${name}.utf8" <<<"$generated"; then
        echo "Generating the locale ${name}.UTF-8"
        if [ -f /etc/locale.gen ] && ! grep -q "^${name}.UTF-8 UTF-8" /etc/locale.gen; then
            if grep -q "^# *${name}.UTF-8 UTF-8" /etc/locale.gen; then
                $sudo_cmd sed -i "s/^# *${name}.UTF-8 UTF-8/${name}.UTF-8 UTF-8/" /etc/locale.gen
            else
                echo "${name}.UTF-8 UTF-8" | $sudo_cmd tee -a /etc/locale.gen >/dev/null
            fi
        fi
        $sudo_cmd localedef -i "$name" -c -f UTF-8 -A /usr/share/locale/locale.alias "${name}.UTF-8"
    fi
done
