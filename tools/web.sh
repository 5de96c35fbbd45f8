#!/bin/sh
# Installs what is missing, builds the web build's libraries (tools/web-deps.sh: Bullet and SQLite
# from Debian's source packages, in build-web/deps) and the WebAssembly tree in build-web: the
# headless platform, the game and their tests, which run under node with
#   ctest --test-dir build-web
# Works as root or as a normal user (emscripten's cache is kept in build-web/deps/em-cache).
# tools/test.sh runs it to build the web tree, so without arguments it builds and ends.
set -eu
cd "$(dirname "$0")/.."
tools/install-deps.sh
tools/web-deps.sh build-web/deps
export EM_CACHE="$PWD/build-web/deps/em-cache" NODE_PATH=/usr/share/nodejs
jobs=$(nproc)
[ "$jobs" -gt 4 ] && jobs=4
emcmake cmake -S . -B build-web -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-web -j "$jobs"
