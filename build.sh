#!/usr/bin/env bash
# One command for each way of using the source tree on Debian 12:
#   ./build.sh run    install what is missing, build, open the window
#   ./build.sh test   install what is missing, build, run every test but the long ones
#   ./build.sh soak   install what is missing, build, run the long tests (label soak)
#   ./build.sh bench  install what is missing, build, run the benchmarks
# Installing needs root (or sudo); everything after that runs as the calling user.
set -euo pipefail
cd "$(dirname "$0")"

packages=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev libgl-dev libqt6svg6 qt6-translations-l10n qt6-tools-dev qt6-l10n-tools
  libcurl4-openssl-dev ca-certificates nlohmann-json3-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev openssl
  fonts-wqy-zenhei librsvg2-bin
  dbus-daemon
  unicode-data bzip2
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

build_dir=${DUVANTO_BUILD_DIR:-build}
jobs=$(nproc)
# The configure line is the preset "default" (CMakePresets.json); DUVANTO_BUILD_DIR puts it in
# another folder, DUVANTO_CMAKE_ARGS adds to it (CI: -DDUVANTO_WERROR=ON).
cmake --preset default -B "$build_dir" ${DUVANTO_CMAKE_ARGS:-}
cmake --build "$build_dir" -j "$jobs"

case "${1:-run}" in
  run)
    exec "$build_dir/app/duvanto"
    ;;
  test)
    ctest --test-dir "$build_dir" --output-on-failure -j "$jobs" -LE soak
    ;;
  soak)
    ctest --test-dir "$build_dir" --output-on-failure -j "$jobs" -L soak
    ;;
  bench)
    for b in "$build_dir"/bench/*/bench_*; do
      [ -x "$b" ] && "$b"
    done
    ;;
  *)
    echo "usage: $0 [run|test|soak|bench]" >&2
    exit 2
    ;;
esac
