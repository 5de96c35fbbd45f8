#!/bin/sh
# Installs the Debian 12 packages tenheap builds, runs and tests with; skips what is already there.
set -eu
PACKAGES="build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev \
  libbullet-dev libsdl2-dev libepoxy-dev libglm-dev nlohmann-json3-dev libsqlite3-dev libstb-dev \
  fonts-comfortaa libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev \
  xvfb xauth xdotool libgl1-mesa-dri python3 \
  emscripten binaryen node-acorn tcl dpkg-dev chromium brotli python3-fonttools python3-pil"
# node may come from elsewhere (emscripten and the web tests need only some node on PATH).
command -v node >/dev/null 2>&1 || PACKAGES="$PACKAGES nodejs npm"
missing=""
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends $missing
fi
