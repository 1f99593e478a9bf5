#!/usr/bin/env bash
# Installs every Debian 12 package Quorvilander needs to build, run and test.
# Idempotent: when everything is present it only checks and returns.
# With --fuzz it also installs clang and libFuzzer, for scripts/fuzz.sh.
set -euo pipefail

packages=(
  build-essential cmake pkg-config git
  libgtk-4-dev libadwaita-1-dev libwebkitgtk-6.0-dev
  libopencv-dev opencv-data
  libsqlite3-dev libicu-dev nlohmann-json3-dev libsoup-3.0-dev
  libportal-dev libportal-gtk4-dev libfeedback-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  xvfb xauth dbus dbus-x11 at-spi2-core imagemagick
  glib-networking ca-certificates librsvg2-common
  fonts-dejavu-core fonts-noto-core
  desktop-file-utils appstream ccache libxml2-utils
  libxtst-dev python3 python3-pyatspi
  debhelper lintian gettext
)
if [ "${1:-}" = "--fuzz" ]; then
  packages+=(clang libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  SUDO=sudo
else
  SUDO=
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
