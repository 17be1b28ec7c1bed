#!/usr/bin/env bash
# Installs the Debian 12 packages Vizorel needs, in two sets:
#   install-deps.sh run    building and running the viewer: compiler, CMake, Qt, libjpeg, a font,
#                          the locales
#   install-deps.sh test   the above, and what the tests, benchmarks, fuzzers and the package add
#   install-deps.sh bench  the test set, and the other picture viewers start_beside_peers measures
#                          the viewer against (no test needs them)
# Without an argument it installs the run and test sets. Safe to run again: it asks apt only for what is missing.
set -euo pipefail

run_packages=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev libxcb1-dev
  libjpeg62-turbo-dev libicu-dev liblcms2-dev libfontconfig-dev
  fonts-dejavu-core locales
)
test_packages=(
  googletest libgtest-dev libbenchmark-dev
  libjpeg-turbo-progs
  clang libclang-rt-14-dev clang-tidy
  xvfb xauth xdotool x11-utils openbox icewm libx11-dev libxtst-dev libxext-dev
  dbus-daemon at-spi2-core libatspi2.0-dev
  weston qt6-wayland
  imagemagick
  desktop-file-utils appstream lintian dpkg-dev git
)

bench_packages=(
  feh eog ristretto gpicview qimgv nsxiv sxiv viewnior geeqie gthumb
)

packages=("${run_packages[@]}")
case "${1:-test}" in
  run) ;;
  test) packages+=("${test_packages[@]}") ;;
  bench) packages+=("${test_packages[@]}" "${bench_packages[@]}") ;;
  *) echo "usage: $0 [run|test|bench]" >&2; exit 2 ;;
esac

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

# Locale-aware ordering is tested in Slovak beside C.UTF-8, and Slovak users sort so.
if ! locale -a 2>/dev/null | grep -qi '^sk_SK\.utf-\?8$'; then
  sudo_if_needed sed -i 's/^# *\(sk_SK.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^sk_SK.UTF-8 UTF-8' /etc/locale.gen || echo 'sk_SK.UTF-8 UTF-8' | sudo_if_needed tee -a /etc/locale.gen >/dev/null
  sudo_if_needed locale-gen >/dev/null
fi
