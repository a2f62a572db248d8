#!/usr/bin/env bash
# Builds the Debian package the Debian way (debian/, debhelper and
# `dh --buildsystem=cmake`, `dpkg-buildpackage -us -uc -b`) from a copy of this
# tree, then checks it with lintian, which must report no error.  Everything
# lands in build-deb/: quorvane_<version>_<arch>.deb (the player, the demo
# show, qvres), quorvane-record_<version>_<arch>.deb (the recorder module and
# the FFmpeg libraries it depends on, which quorvane only recommends), their
# .changes and .buildinfo, and lintian.txt.  The version is the project's own
# (project(VERSION) in CMakeLists.txt); debian/changelog must name the same.
# The package holds the web program too, for qvres site: it is built first
# (scripts/web.sh --program, with emscripten and the libraries it compiles
# once), and the package build installs it as it finds it in the copy's
# build-web/program.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
./scripts/deps.sh

version=$(sed -n 's/^project(quorvane VERSION \([0-9][0-9.]*\).*/\1/p' CMakeLists.txt)
packaged=$(dpkg-parsechangelog -S Version)
if [[ -z "$version" || "$version" != "$packaged" ]]; then
    echo "package: CMakeLists.txt says version '$version', debian/changelog '$packaged':" \
        "add a changelog entry for $version (dch -v $version)" >&2
    exit 1
fi

out=build-deb
rm -rf "$out"
src="$out/src/quorvane-$version"
mkdir -p "$src"
# The tree as it stands, without build folders, git's own files or what an
# earlier in-tree package build left behind.
tar --exclude-vcs --exclude='./build*' --exclude='./obj-*' \
    --exclude='./debian/.debhelper' --exclude='./debian/quorvane' \
    --exclude='./debian/quorvane-dbgsym' --exclude='./debian/quorvane-record' \
    --exclude='./debian/quorvane-record-dbgsym' --exclude='./debian/tmp' --exclude='./debian/files' \
    --exclude='./debian/*.substvars' --exclude='./debian/debhelper-build-stamp' \
    -cf - . | tar -xf - -C "$src"

./scripts/web.sh --program
mkdir -p "$src/build-web"
cp -a build-web/program "$src/build-web/"

start=$SECONDS
(cd "$src" && dpkg-buildpackage -us -uc -b -j2)
mv "$out"/src/*.deb "$out"/src/*.changes "$out"/src/*.buildinfo "$out"/
rm -rf "$out/src"
echo "package: built in $((SECONDS - start)) s" >&2

changes=$(ls "$out"/quorvane_"$version"_*.changes)
status=0
# lintian leaves its ELF caches (mldbm-elf-*) in the temporary folder: give
# it one of its own, removed after it.
lintian_tmp=$(mktemp -d)
TMPDIR=$lintian_tmp lintian --fail-on error "$changes" >"$out/lintian.txt" 2>&1 || status=$?
rm -rf "$lintian_tmp"
cat "$out/lintian.txt"
if ((status != 0)); then
    echo "package: lintian reports errors (above)" >&2
    exit 1
fi
ls "$out"/quorvane_"$version"_*.deb "$out"/quorvane-record_"$version"_*.deb
