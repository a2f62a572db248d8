#!/usr/bin/env bash
# The Debian package that scripts/package.sh made: its version is the
# project's, its dependencies come from shlibs, its file list holds the whole
# install layout, the program unpacked from it (dpkg -x) runs from another
# folder with no --data, finds its show by itself and records it, and its
# qvres writes a starter that packs to the packaged show, and makes a site
# and a one-file page of a show from the packaged web program
# (scripts/web.sh --test-deb plays such a site in Chromium).
#
#     tests/package/check_deb.sh build-deb/quorvane_<version>_<arch>.deb
set -euo pipefail
deb=$(realpath "${1:?usage: check_deb.sh DEB}")
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
problem() {
    echo "check_deb: $*" >&2
    failures=$((failures + 1))
}

version=$(sed -n 's/^project(quorvane VERSION \([0-9][0-9.]*\).*/\1/p' CMakeLists.txt)
[[ $(dpkg-deb -f "$deb" Version) == "$version" ]] ||
    problem "version $(dpkg-deb -f "$deb" Version), the project's is $version"
[[ -n $(dpkg-deb -f "$deb" Section) ]] || problem "no section"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libsdl2 libopenmpt libpng16 zlib1g libc6; do
    [[ $depends == *"$library"* ]] || problem "Depends lacks $library: $depends"
done

# The install layout; dh_compress may have compressed the pages and documents.
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./||' >"$scratch/files"
for path in usr/bin/quorvane usr/bin/qvres \
    usr/share/quorvane/quorvane.res usr/share/quorvane/module.qvr \
    usr/share/quorvane/starter/{manifest,menu1.png,menu2.png,hilite{0,1,2,3,4,5}.png} \
    usr/share/quorvane/starter/{up,up_hover,down,down_hover,cursor,glyphs,mask}.png \
    usr/share/quorvane/starter/{font.font,debut{1,2,3,4}.png,theend.png,skelwyn.png} \
    usr/share/quorvane/starter/texts/{general,competit,features,howtoget,contacts,credits}.txt \
    usr/share/quorvane/web/{index.html,page.js,quorvane-audio.js,service-worker.js} \
    usr/share/quorvane/web/{quorvane.js,quorvane.wasm} \
    usr/share/applications/quorvane.desktop \
    usr/share/icons/hicolor/{32x32,64x64,128x128,256x256}/apps/quorvane.png \
    usr/share/man/man1/quorvane.1 usr/share/man/man1/qvres.1 \
    usr/share/doc/quorvane/README.md usr/share/doc/quorvane/fidelity.md \
    usr/share/doc/quorvane/authoring.md \
    usr/share/doc/quorvane/copyright; do
    grep -qxF -e "$path" -e "$path.gz" "$scratch/files" || problem "the package lacks $path"
done
grep -qx 'usr/lib/.*/quorvane/quorvane-record\.so' "$scratch/files" ||
    problem "the package lacks the recorder module (usr/lib/<arch>/quorvane/quorvane-record.so)"

dpkg -x "$deb" "$scratch/root"
mkdir "$scratch/elsewhere"
status=0
(cd "$scratch/elsewhere" &&
    "$scratch/root/usr/bin/quorvane" --headless --max-time 5 >"$scratch/out" 2>"$scratch/err") ||
    status=$?
[[ $status == 3 ]] || problem "the unpacked quorvane ended with status $status: $(cat "$scratch/err")"
grep -qxF "quorvane: stopped after 5.000 s of show time (--max-time)" "$scratch/err" ||
    problem "the unpacked quorvane said: $(cat "$scratch/err")"
grep -qF "Put '-s' as a parameter" "$scratch/out" || problem "the show did not start"

# The recorder comes with the package.
status=0
(cd "$scratch/elsewhere" &&
    "$scratch/root/usr/bin/quorvane" --record "$scratch/tour.mp4" --record-size 320x240 \
        --max-time 1 >"$scratch/out" 2>"$scratch/err") || status=$?
[[ $status == 3 && -s $scratch/tour.mp4 ]] ||
    problem "the unpacked quorvane could not record (status $status): $(cat "$scratch/err")"

# The unpacked qvres writes the starter from the package alone, and it packs
# to the packaged show byte for byte.
(cd "$scratch/elsewhere" && "$scratch/root/usr/bin/qvres" new show >/dev/null &&
    "$scratch/root/usr/bin/qvres" pack show/quorvane.res show/manifest >/dev/null) ||
    problem "the unpacked qvres could not write and pack the starter"
cmp -s "$scratch/elsewhere/show/quorvane.res" "$scratch/root/usr/share/quorvane/quorvane.res" ||
    problem "the starter of the package does not pack to the packaged show"

# The packaged qvres finds the packaged web program by itself: a site and
# one file of the packaged show.
status=0
(cd "$scratch/elsewhere" &&
    "$scratch/root/usr/bin/qvres" site "$scratch/root/usr/share/quorvane" "$scratch/site" \
        >"$scratch/out" 2>"$scratch/err" &&
    "$scratch/root/usr/bin/qvres" site "$scratch/root/usr/share/quorvane" "$scratch/show.html" \
        >>"$scratch/out" 2>>"$scratch/err") || status=$?
[[ $status == 0 && -s $scratch/site/quorvane.wasm && -s $scratch/site/service-worker.js &&
    -s $scratch/show.html ]] ||
    problem "the unpacked qvres made no site (status $status): $(cat "$scratch/err")"
cmp -s "$scratch/site/quorvane.res" "$scratch/root/usr/share/quorvane/quorvane.res" ||
    problem "the site's quorvane.res is not the packaged show's"

# What the package holds is what the install tests check in the build.
desktop-file-validate "$scratch/root/usr/share/applications/quorvane.desktop" ||
    problem "desktop-file-validate refuses the packaged entry"
for page in "$scratch"/root/usr/share/man/man1/*; do
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=100 man --warnings -l "$page" 2>&1 >/dev/null) ||
        problem "man cannot render $page"
    [[ -z $warnings ]] || problem "man warns about $page: $warnings"
done

if ((failures > 0)); then
    echo "check_deb: $failures problems with $deb" >&2
    exit 1
fi
echo "check_deb: $deb holds the layout and its quorvane runs from another folder" >&2
