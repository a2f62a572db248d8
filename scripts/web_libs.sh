#!/usr/bin/env bash
# Builds zlib, libpng and libopenmpt for WebAssembly (Debian's emscripten)
# from Debian's own source packages, at pinned versions, into
#   build-web/libs/prefix/{include,lib}
# A second run does nothing while the versions, flags and compiler are the
# same.  The sources come through apt, from the Debian archives this
# machine's apt already uses, with a private deb-src list of our own in
# build-web/libs/apt (the machine's own lists stay as they are); apt checks
# every file against the archive's signed index.
#   scripts/web_libs.sh
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

# The same zlib as the native program links (Debian 12's), so that PNG
# captures are the same bytes in both builds; libpng and libopenmpt at the
# versions of the native -dev packages.
packages=(zlib=1:1.2.13.dfsg-1 libpng1.6=1.6.39-2+deb12u5 libopenmpt=0.6.9-1)
# libopenmpt's C functions report its own C++ exceptions as errors: they
# must be caught in WebAssembly too.
cflags="-O2"
openmpt_flags="-O2 -fexceptions"

libs=$PWD/build-web/libs
prefix=$libs/prefix
stamp="packages=${packages[*]} cflags=$cflags openmpt=$openmpt_flags emcc=$(emcc --version | head -1)"
if [[ -f $prefix/.built && $(<"$prefix/.built") == "$stamp" ]]; then
    exit 0
fi
export NODE_PATH=/usr/share/nodejs

# --- sources ------------------------------------------------------------------
apt=$libs/apt
rm -rf "$apt" "$libs/src" "$prefix"
mkdir -p "$apt/sources.list.d" "$apt/lists/partial" "$apt/cache/archives/partial" "$libs/src"
# deb-src twins of the machine's own Debian entries for this release.
codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
for f in /etc/apt/sources.list.d/*.sources; do
    [[ -f $f ]] || continue
    awk -v codename="$codename" 'BEGIN { RS = ""; ORS = "\n\n" }
        /(^|\n)Types:[^\n]*deb/ && /(^|\n)Suites:[^\n]*/ && index($0, codename) &&
        !/(^|\n)Enabled:[ \t]*no/ { sub(/Types:[^\n]*/, "Types: deb-src"); print }' "$f"
done >"$apt/sources.list.d/debian.sources"
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [[ -f $f ]] || continue
    sed -n -E "s/^[[:space:]]*deb[[:space:]]+(.*[[:space:]]$codename([-/][^[:space:]]*)?[[:space:]].*)$/deb-src \1/p" "$f"
done >"$apt/sources.list.d/debian.list"
if [[ ! -s $apt/sources.list.d/debian.sources && ! -s $apt/sources.list.d/debian.list ]]; then
    echo "web_libs: no Debian '$codename' entry in this machine's apt sources" >&2
    exit 1
fi
apt_private=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$apt/sources.list.d"
    -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o APT::Sandbox::User=root)
echo "web_libs: fetching ${packages[*]}" >&2
# A source index that is not served only matters if a package is in it.
apt-get "${apt_private[@]}" -qq update >&2 || true
(cd "$libs/src" && apt-get "${apt_private[@]}" -qq source --download-only "${packages[@]}" >&2)
for dsc in "$libs/src"/*.dsc; do
    # Checks every file against the .dsc that apt fetched from the signed index.
    (cd "$libs/src" && dpkg-source -x "$dsc" >>"$libs/fetch.log" 2>&1)
done
src() { find "$libs/src" -mindepth 1 -maxdepth 1 -type d -name "$1*" | head -1; }

# --- builds --------------------------------------------------------------------
start=$SECONDS
log=$libs/build.log
: >"$log"
build() {
    local name=$1
    shift
    echo "web_libs: building $name" >&2
    if ! "$@" >>"$log" 2>&1; then
        tail -30 "$log" >&2
        echo "web_libs: building $name failed (log: $log)" >&2
        exit 1
    fi
}

(cd "$(src zlib)" &&
    build zlib bash -c "CFLAGS='$cflags' emconfigure ./configure --static --prefix='$prefix' &&
        emmake make -j2 libz.a && emmake make install")

png=$(src libpng)
build libpng bash -c "emcmake cmake -S '$png' -B '$png/build' -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_FLAGS='$cflags' -DCMAKE_INSTALL_PREFIX='$prefix' \
    -DPNG_SHARED=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DSKIP_INSTALL_PROGRAMS=ON -DSKIP_INSTALL_FILES=ON \
    -DZLIB_LIBRARY='$prefix/lib/libz.a' -DZLIB_INCLUDE_DIR='$prefix/include' &&
    cmake --build '$png/build' -j2 && cmake --install '$png/build'"

# Plain emconfigure would try to run a test program; a cross build does not.
(cd "$(src libopenmpt)" &&
    build libopenmpt bash -c "emconfigure ./configure --host=wasm32-unknown-none --prefix='$prefix' \
        --disable-shared --enable-static --disable-openmpt123 --disable-examples --disable-tests \
        --disable-doxygen-doc --without-mpg123 --without-ogg --without-vorbis --without-vorbisfile \
        --without-zlib --without-portaudio --without-portaudiocpp --without-pulseaudio \
        --without-sndfile --without-flac CFLAGS='$openmpt_flags' CXXFLAGS='$openmpt_flags' \
        LDFLAGS=-fexceptions && emmake make -j2 && emmake make install")

echo "$stamp" >"$prefix/.built"
rm -rf "$libs/src" "$apt/cache"
echo "web_libs: built in $((SECONDS - start)) s" >&2
