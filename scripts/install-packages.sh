#!/usr/bin/env bash
# Installs what building and testing need on Debian 12 (run as root).
set -euo pipefail

packages=(cmake ninja-build g++ pkg-config googletest libgtest-dev libgmock-dev libbenchmark-dev
          qt6-base-dev qt6-translations-l10n libgl1-mesa-dev fonts-dejavu-core xvfb xauth locales python3
          dpkg-dev file desktop-file-utils clang libclang-rt-14-dev
          libqt6sql6-sqlite libqt6sql6-psql postgresql
          libsqlite3-dev qt6-charts-dev libqt6opengl6-dev
          libssl-dev)
# (Qt Charts' CMake package needs the OpenGL module's, which it does not depend on.)
source scripts/apt-packages.sh
install_missing "${packages[@]}"

# Tests check that conversions ignore a process locale with a decimal comma.
if ! locale -a 2>/dev/null | grep -qi '^pl_PL.utf8$'; then
  sed -i 's/^# *pl_PL.UTF-8 UTF-8/pl_PL.UTF-8 UTF-8/' /etc/locale.gen
  grep -q '^pl_PL.UTF-8 UTF-8' /etc/locale.gen || echo 'pl_PL.UTF-8 UTF-8' >> /etc/locale.gen
  locale-gen >/dev/null
fi
