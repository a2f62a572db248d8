#!/usr/bin/env bash
# The Debian packages that scripts/package.sh made: their version is the
# project's, their dependencies come from shlibs, and between them their file
# lists hold the whole install layout; quorvane depends on no FFmpeg library
# and recommends quorvane-record, which holds the recorder module alone and
# depends on them.  The program unpacked from quorvane (dpkg -x) runs from
# another folder with no --data and finds its show by itself; it records
# once quorvane-record is unpacked beside it, and says why it cannot before;
# and its qvres writes a starter that packs to the packaged show, and makes a
# site and a one-file page of a show from the packaged web program
# (scripts/web.sh --test-deb plays such a site in Chromium).
#
#     tests/package/check_deb.sh build-deb/quorvane_<version>_<arch>.deb
# (quorvane-record_<version>_<arch>.deb is taken from beside it)
set -euo pipefail
deb=$(realpath "${1:?usage: check_deb.sh DEB}")
record_deb=$(dirname "$deb")/$(basename "$deb" | sed 's/^quorvane_/quorvane-record_/')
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
[[ -f $record_deb ]] || { problem "no $record_deb beside $deb"; exit 1; }
[[ $(dpkg-deb -f "$record_deb" Version) == "$version" ]] ||
    problem "quorvane-record's version is $(dpkg-deb -f "$record_deb" Version), the project's $version"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libsdl2 libopenmpt libpng16 zlib1g libc6; do
    [[ $depends == *"$library"* ]] || problem "Depends lacks $library: $depends"
done
for library in libavcodec libavformat libavutil; do
    [[ $depends != *"$library"* ]] || problem "quorvane depends on $library: $depends"
done
[[ $(dpkg-deb -f "$deb" Recommends) == *quorvane-record* ]] ||
    problem "quorvane does not recommend quorvane-record: $(dpkg-deb -f "$deb" Recommends)"
record_depends=$(dpkg-deb -f "$record_deb" Depends)
for library in libavcodec libavformat libavutil "quorvane (= $version)"; do
    [[ $record_depends == *"$library"* ]] ||
        problem "quorvane-record's Depends lacks $library: $record_depends"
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
! grep -q 'quorvane-record\.so' "$scratch/files" || problem "quorvane holds the recorder module"
dpkg-deb -c "$record_deb" | awk '{print $6}' | sed 's|^\./||' | grep -v '/$' >"$scratch/record_files"
grep -qx 'usr/lib/.*/quorvane/quorvane-record\.so' "$scratch/record_files" ||
    problem "quorvane-record lacks the recorder module (usr/lib/<arch>/quorvane/quorvane-record.so)"
others=$(grep -v -e '/quorvane-record\.so$' -e '^usr/share/doc/quorvane-record/' "$scratch/record_files" || true)
[[ -z $others ]] || problem "quorvane-record holds more than the module: $others"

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

# Without quorvane-record it says so; with it, it records.
status=0
(cd "$scratch/elsewhere" &&
    "$scratch/root/usr/bin/quorvane" --record "$scratch/none.mp4" --max-time 1 \
        >"$scratch/out" 2>"$scratch/err") || status=$?
[[ $status == 2 && ! -e $scratch/none.mp4 ]] &&
    grep -qF -- "--record: this quorvane has no recorder: found no quorvane-record.so" \
        "$scratch/err" ||
    problem "without quorvane-record, --record gave status $status: $(cat "$scratch/err")"
dpkg -x "$record_deb" "$scratch/root"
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
