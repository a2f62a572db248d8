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
#   scripts/web.sh --program  builds the web program only: build-web/program/
#                             (what the package installs for qvres site)
#   scripts/web.sh --test-deb DEB   a site written by the qvres of the package
#                             DEB, served and played in Chromium
# The site is a static folder (the web program of build-web/program/ and
# the demo show, written by `qvres site`) that any web server can host over
# plain HTTP.  The same build makes build-web/quorvane-headless.js,
# the headless program for node.  The show's files and qvres come from the
# native default build (build/), which is brought up to date first;
# zlib, libpng and libopenmpt for WebAssembly are built once
# (scripts/web_libs.sh).  QV_WEB_PORT changes the port.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
mode=${1:-serve}
engine=""
case $mode in
serve | --build | --figures | --program) ;;
--test)
    engine=${2:-}
    case $engine in
    "" | chromium | firefox | webkit) ;;
    *)
        echo "usage: scripts/web.sh --test [chromium | firefox | webkit]" >&2
        exit 2
        ;;
    esac
    ;;
--test-deb)
    [[ -f ${2:-} ]] || { echo "usage: scripts/web.sh --test-deb DEB" >&2 && exit 2; }
    ;;
*)
    echo "usage: scripts/web.sh [--build | --test [ENGINE] | --figures | --program | --test-deb DEB]" >&2
    exit 2
    ;;
esac

./scripts/deps.sh
export NODE_PATH=/usr/share/nodejs

# playwright-core, puppeteer-core and selenium-webdriver from npm, at the
# versions of tests/web/package-lock.json, drive Debian's Chromium, Firefox
# ESR and WebKitGTK; nothing else is downloaded.
playwright() {
    local node_dir=build-web/node
    mkdir -p "$node_dir"
    if ! cmp -s tests/web/package-lock.json "$node_dir/package-lock.json" ||
        [[ ! -d $node_dir/node_modules/playwright-core ]]; then
        cp tests/web/package.json tests/web/package-lock.json "$node_dir/"
        (cd "$node_dir" && npm ci --no-audit --no-fund --loglevel=error)
    fi
}

case $mode in
--program)
    ./scripts/web_libs.sh
    cmake --preset web >/dev/null
    exec cmake --build --preset web -j2 --target web_program
    ;;
--test-deb)
    # The package's own qvres, and the fixture writer of the native build.
    cmake --preset default >/dev/null
    cmake --build --preset default -j2 --target qv_web_fixture
    playwright
    QV_DEB=$(realpath "$2") exec node --test --test-concurrency=1 tests/package/site.test.mjs
    ;;
esac

# The show's files, from the native build's own generators, and its qvres,
# which writes the demo's site (both are made again whenever their sources
# changed).
cmake --preset default >/dev/null
targets=(quorvane_res qv_module qvres)
# The tests and the figures compare the page with the native program.
[[ $mode == --test || $mode == --figures ]] && targets+=(quorvane qv_web_fixture qv_web_gain_table qv_web_page_rules)
# The engine tests hear the page's position at the audio server's sink.
[[ $mode == --test && -n $engine ]] && targets+=(qv_heard_probe)
cmake --build --preset default -j2 --target "${targets[@]}"

./scripts/web_libs.sh
cmake --preset web >/dev/null
cmake --build --preset web -j2

site=$PWD/build-web/site
case $mode in
--build)
    echo "web: the site is in $site" >&2
    ;;
--test | --figures)
    playwright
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
