#!/usr/bin/env bash
# Builds the Debian package from a configured build folder, installs it with apt, validates the
# installed menu entry and metainfo, starts the installed program on the offscreen platform and
# removes the package again. Needs root (or sudo) and the packages apt, dpkg-dev, file,
# desktop-file-utils, appstream and librsvg2-bin.
#   packaging/check-package.sh BUILD_DIR
set -euo pipefail

if (($# != 1)); then
  echo "usage: $0 BUILD_DIR" >&2
  exit 2
fi
build_dir=$(cd "$1" && pwd)
app_id=example.duvanto.Duvanto
package=duvanto
run_seconds=${DUVANTO_CHECK_RUN_SECONDS:-4}

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive

step() { printf '== %s\n' "$*"; }
fail() { printf 'check-package: %s\n' "$*" >&2; exit 1; }

installed() { dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; }

remove_package() {
  if installed; then
    $sudo apt-get purge -y -qq "$package" >/dev/null
  fi
}

# A package left behind by an earlier run would hide what this one installs.
remove_package
trap remove_package EXIT

step "building the package in $build_dir"
cmake --build "$build_dir"
out_dir="$build_dir/package"
rm -rf "$out_dir"
(cd "$build_dir" && cpack -G DEB -B "$out_dir" >/dev/null)
debs=("$out_dir"/"$package"_*.deb)
[ -f "${debs[0]}" ] || fail "cpack made no .deb in $out_dir"
((${#debs[@]} == 1)) || fail "more than one .deb in $out_dir"
deb=${debs[0]}
echo "package: $deb"

step "package fields"
dpkg-deb --field "$deb" Package Version Architecture Depends Recommends
depends=$(dpkg-deb --field "$deb" Depends)
[[ "$depends" == *libqt6widgets6* ]] || fail "Depends lacks the Qt widgets library: '$depends'"
[[ "$depends" == *libc6* ]] || fail "Depends lacks libc6: '$depends'"
[[ "$depends" == *libcurl4* ]] || fail "Depends lacks libcurl4: '$depends'"
[[ "$depends" == *ca-certificates* ]] || fail "Depends lacks ca-certificates: '$depends'"
[[ "$depends" == *qt6-translations-l10n* ]] || fail "Depends lacks Qt's translations: '$depends'"
recommends=$(dpkg-deb --field "$deb" Recommends)
[[ "$recommends" == *fonts-wqy-zenhei* ]] || fail "Recommends lacks fonts-wqy-zenhei: '$recommends'"

step "installing with apt"
$sudo apt-get install -y -qq --no-install-recommends "$deb" >/dev/null
installed || fail "$package is not installed after apt-get install"

binary=/usr/bin/duvanto
desktop=/usr/share/applications/$app_id.desktop
metainfo=/usr/share/metainfo/$app_id.metainfo.xml
copyright=/usr/share/doc/$package/copyright
expected=(
  "$binary" "$desktop" "$metainfo" "$copyright"
  "/usr/share/icons/hicolor/scalable/apps/$app_id.svg"
)
for size in 16 22 24 32 48 64 128 256; do
  expected+=("/usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png")
done
step "installed files"
dpkg -L "$package" | while read -r f; do
  if [ -f "$f" ]; then echo "$f"; fi
done
for f in "${expected[@]}"; do
  [ -f "$f" ] || fail "missing after install: $f"
  dpkg -S "$f" >/dev/null 2>&1 || fail "$f is not owned by $package"
done
[ -x "$binary" ] || fail "$binary is not executable"

step "licence"
grep -q '^License: MIT$' "$copyright" || fail "$copyright names no MIT licence"
grep -q '<project_license>MIT</project_license>' "$metainfo" || fail "metainfo: project_license is not MIT"
grep -q '<metadata_license>CC0-1.0</metadata_license>' "$metainfo" || fail "metainfo: metadata_license is not CC0-1.0"

step "desktop-file-validate"
desktop-file-validate "$desktop"

step "appstreamcli validate --no-net"
appstreamcli validate --no-net "$metainfo"

step "starting $binary on the offscreen platform for ${run_seconds} s"
log=$(mktemp)
QT_QPA_PLATFORM=offscreen "$binary" >"$log" 2>&1 &
pid=$!
sleep "$run_seconds"
if ! kill -0 "$pid" 2>/dev/null; then
  status=0
  wait "$pid" || status=$?
  cat "$log" >&2
  rm -f "$log"
  fail "$binary ended within ${run_seconds} s (exit status $status)"
fi
kill "$pid"
wait "$pid" 2>/dev/null || true
rm -f "$log"
echo "still running after ${run_seconds} s; stopped"

step "removing the package"
trap - EXIT
$sudo apt-get purge -y -qq "$package" >/dev/null
! installed || fail "$package is still installed after purge"
[ ! -e "$binary" ] || fail "$binary is still there after purge"
echo "check-package: all checks passed"
