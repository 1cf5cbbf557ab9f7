#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing.
set -euo pipefail
packages=(cmake ninja-build g++ make pkg-config clang libclang-rt-14-dev lld ccache
          nlohmann-json3-dev uuid-dev libgtest-dev libgmock-dev libbenchmark-dev
          util-linux cpulimit procps
          qt6-base-dev qt6-svg-dev qt6-charts-dev fonts-dejavu-core fonts-dejavu-extra libsodium-dev
          libxcb1-dev libxcb-xkb-dev libxcb-xtest0-dev libxcb-damage0-dev xvfb trayer x11-utils
          libcurl4-openssl-dev libarchive-dev libcpp-httplib-dev libssl-dev openssl
          libsystemd-dev dbus-daemon at-spi2-core
          # getfacl: the daemon's install script reads the access lists of the folders it trusts
          acl
          # the locale definitions, from which the tests compile one with a decimal comma
          locales)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
