#!/bin/bash
# Installs what the native build, the Windows cross build and the Wine tests need on Debian 12.
# Idempotent: with everything present it only checks and returns. Needs root.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive

PKGS="cmake ninja-build g++ googletest libgtest-dev libbenchmark-dev libtinyxml-dev
      g++-mingw-w64-i686 wine wine32:i386 xvfb xauth fonts-wine fonts-liberation
      imagemagick x11-apps fp-utils libchm-bin dpkg-dev valgrind
      clang libclang-rt-14-dev"

SUDO=
[ "$(id -u)" = 0 ] || SUDO=sudo

need=
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
  need=1
fi

# A deb-src entry for the same archive the machine already uses, so that the
# TinyXML source package can be fetched for the cross build.
if ! grep -rqs '^Types:.*deb-src\|^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
      $SUDO tee /etc/apt/sources.list.d/debian-src.sources >/dev/null
  else
    sed -n 's/^deb /deb-src /p' /etc/apt/sources.list |
      $SUDO tee /etc/apt/sources.list.d/debian-src.list >/dev/null
  fi
  need=1
fi

count=$(echo $PKGS | wc -w)
have=$(dpkg-query -W -f='${db:Status-Abbrev}\n' $PKGS 2>/dev/null | grep -c '^ii' || true)
[ "$have" = "$count" ] || need=1
[ -n "$(ls /var/lib/apt/lists/*Sources* 2>/dev/null | head -1)" ] || need=1

if [ -n "$need" ]; then
  $SUDO apt-get update -qq
  # No --no-upgrade: adding i386 may require matching amd64 library versions.
  $SUDO apt-get install -y -qq --no-install-recommends $PKGS
fi
