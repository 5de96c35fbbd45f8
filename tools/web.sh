#!/bin/sh
# Installs what is missing, builds the web build's libraries (tools/web-deps.sh: Bullet and SQLite
# from Debian's source packages, in build-web/deps) and the WebAssembly tree in build-web: the
# headless platform, the game and their tests, which run under node with
#   ctest --test-dir build-web
# and the game's page in build-web/web (index.html with its .js, .wasm and packed assets).
# Works as root or as a normal user (emscripten's cache is kept in build-web/deps/em-cache).
# tools/test.sh runs it to build the web tree, so without arguments it builds and ends.
#
#   tools/web.sh                 build
#   tools/web.sh serve [PORT]    build, then serve the page on http://127.0.0.1:PORT/ (8080) until
#                                Ctrl-C as a static host would (tools/web_serve.py: the .br and .gz
#                                copies, the page's types, revalidated caching);
#                                TENHEAP_WEB_BIND=0.0.0.0 lets a phone on the same network reach it
set -eu
cd "$(dirname "$0")/.."
case "${1:-}" in
  "" | serve) ;;
  *) echo "usage: tools/web.sh [serve [PORT]]" >&2; exit 2 ;;
esac
port=${2:-8080}
case "$port" in
  *[!0-9]* | "") echo "tools/web.sh: PORT must be a number, got \"$port\"" >&2; exit 2 ;;
esac
tools/install-deps.sh
tools/web-deps.sh build-web/deps
export EM_CACHE="$PWD/build-web/deps/em-cache" NODE_PATH=/usr/share/nodejs
jobs=$(nproc)
[ "$jobs" -gt 4 ] && jobs=4
emcmake cmake -S . -B build-web -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-web -j "$jobs"

if [ "${1:-}" = serve ]; then
  bind=${TENHEAP_WEB_BIND:-127.0.0.1}
  host=$bind
  [ "$bind" = 0.0.0.0 ] && host=$(hostname -I 2>/dev/null | cut -d' ' -f1)
  echo "tenheap: the game is at http://${host:-127.0.0.1}:$port/ (Ctrl-C stops the server)"
  exec tools/web_serve.py build-web/web --port "$port" --bind "$bind" >/dev/null
fi
