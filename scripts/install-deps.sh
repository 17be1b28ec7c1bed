#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing Vizorel need. Safe to run again:
# it asks apt only for what is missing.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libjpeg62-turbo-dev libjpeg-turbo-progs
  googletest libgtest-dev libbenchmark-dev
  clang libclang-rt-14-dev dpkg-dev clang-tidy
  xvfb xauth xdotool x11-utils openbox icewm libx11-dev libxcb1-dev libxtst-dev
  imagemagick
  fonts-dejavu-core locales
)

sudo_if_needed() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_if_needed apt-get update -qq
  sudo_if_needed env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Locale-aware ordering is tested in Slovak beside C.UTF-8.
if ! locale -a 2>/dev/null | grep -qi '^sk_SK\.utf-\?8$'; then
  sudo_if_needed sed -i 's/^# *\(sk_SK.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^sk_SK.UTF-8 UTF-8' /etc/locale.gen || echo 'sk_SK.UTF-8 UTF-8' | sudo_if_needed tee -a /etc/locale.gen >/dev/null
  sudo_if_needed locale-gen >/dev/null
fi
