#!/usr/bin/env bash
# The show in a browser.
#   scripts/web.sh            builds the site and serves it on http://localhost:8080
#   scripts/web.sh --build    builds the site only: build-web/site/
#   scripts/web.sh --test     builds it, then runs the page's tests in Chromium
#   scripts/web.sh --test ENGINE
#                             builds it, then runs the page's tests in one
#                             engine (chromium, firefox or webkit), headed, on
#                             a private display with a private audio server
#                             (tests/web/engine_tests.mjs)
#   scripts/web.sh --figures  builds it, then measures it in each engine, headed,
#                             against a floor page (scripts/web_figures.mjs;
#                             QV_WEB_ENGINES="firefox webkit" chooses some)
# The site is a static folder (index.html, page.js, quorvane-audio.js,
# quorvane.js, quorvane.wasm, quorvane.res, module.qvr) that any web server
# can host over plain HTTP.  The same build makes build-web/quorvane-headless.js,
# the headless program for node.  The show's files come from the native
# default build (build/), which is made first when they are missing;
# zlib, libpng and libopenmpt for WebAssembly are built once
# (scripts/web_libs.sh).  QV_WEB_PORT changes the port.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
mode=${1:-serve}
engine=${2:-}
usage() {
    echo "usage: scripts/web.sh [--build | --test [chromium | firefox | webkit] | --figures]" >&2
    exit 2
}
case $mode in
serve | --build | --figures) (($# <= 1)) || usage ;;
--test)
    case $engine in
    "" | chromium | firefox | webkit) (($# <= 2)) || usage ;;
    *) usage ;;
    esac
    ;;
*) usage ;;
esac

./scripts/deps.sh
export NODE_PATH=/usr/share/nodejs

# The show's files, from the native build's own generators.
if [[ ! -f build/quorvane.res || ! -f build/module.qvr || $mode == --test || $mode == --figures ]]; then
    cmake --preset default >/dev/null
    targets=(quorvane_res qv_module)
    # The tests and the figures compare the page with the native program.
    [[ $mode == --test || $mode == --figures ]] && targets+=(quorvane qv_web_fixture qv_web_gain_table)
    cmake --build --preset default -j2 --target "${targets[@]}"
fi

./scripts/web_libs.sh
cmake --preset web >/dev/null
cmake --build --preset web -j2

site=$PWD/build-web/site
case $mode in
--build)
    echo "web: the site is in $site" >&2
    ;;
--test | --figures)
    # playwright-core, puppeteer-core and selenium-webdriver from npm, at the
    # versions of tests/web/package-lock.json, drive Debian's Chromium,
    # Firefox ESR and WebKitGTK; nothing else is downloaded.
    node_dir=build-web/node
    mkdir -p "$node_dir"
    if ! cmp -s tests/web/package-lock.json "$node_dir/package-lock.json" ||
        [[ ! -d $node_dir/node_modules/playwright-core ]]; then
        cp tests/web/package.json tests/web/package-lock.json "$node_dir/"
        (cd "$node_dir" && npm ci --no-audit --no-fund --loglevel=error)
    fi
    if [[ $mode == --test && -n $engine ]]; then
        exec scripts/private_session.sh --display --sound -- \
            env QV_WEB_ENGINE="$engine" node --test --test-concurrency=1 tests/web/engine_tests.mjs
    elif [[ $mode == --test ]]; then
        exec node --test --test-concurrency=1 tests/web/
    fi
    # Headed, with sound: as a person's browser runs it.
    exec scripts/private_session.sh --display --sound -- node scripts/web_figures.mjs
    ;;
serve)
    exec node scripts/web_serve.mjs "$site" "${QV_WEB_PORT:-8080}"
    ;;
esac
