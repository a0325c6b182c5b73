#!/usr/bin/env bash
# Installs every Debian package that building, testing and running Vastelo needs.
# Run as root (or with sudo available). Quick when everything is already present.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git curl
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-webengine-dev qt6-webengine-dev-tools
  qt6-tools-dev-tools libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev libsimdjson-dev libxxhash-dev
  fonts-noto-cjk fonts-noto-cjk-extra fonts-urw-base35
  libboost1.81-dev libcpp-httplib-dev libsqlite3-dev libpq-dev postgresql postgresql-client
  libpoppler-cpp-dev
  nginx-light wrk
  xvfb xauth
  dpkg-dev lintian appstream desktop-file-utils file python3
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
# A postgresql install may start a system cluster; the tests run their own.
