#!/usr/bin/env bash
# The setup script as on another Linux, with a PATH lacking apt-get and dpkg-query: it finds what
# ./run and ./test need by looking for the things themselves and carries on, or stops with one
# line naming each thing missing and the Debian package that provides it. With either PATH, a
# cmake older than Corvane needs stops it.
set -euo pipefail
here=$(dirname "$0")
root=$here/../..
source "$here/../support/path_without.sh"
source "$root/tools/setup/packages.sh"
source "$root/tools/setup/provides.sh"
need=$root/tools/setup/need-packages.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# expect NAME STATUS TEXT COMMAND...: the command must end with STATUS and print exactly TEXT.
expect() {
  local name=$1 status=$2 text=$3 output got
  shift 3
  set +e
  output=$("$@" 2>&1)
  got=$?
  set -e
  if [ "$got" -ne "$status" ] || [ "$output" != "$text" ]; then
    fail "$name: wanted status $status and \"$text\"; got status $got and \"$output\""
  fi
}

off_debian=$work/off-debian
path_without "$off_debian" apt-get dpkg-query
path_without "$work/no-xdotool" apt-get dpkg-query xdotool
path_without "$work/no-chromium" apt-get dpkg-query chromium chromium-browser
# A compiler that finds none of the machine's headers.
printf '#!/bin/sh\nexec c++ --sysroot=/nonexistent "$@"\n' >"$work/blind-c++"
# A cmake older than the presets allow, as Ubuntu 22.04 has.
mkdir "$work/old-cmake"
printf '#!/bin/sh\necho "cmake version 3.22.1"\n' >"$work/old-cmake/cmake"
chmod +x "$work/blind-c++" "$work/old-cmake/cmake"

# Every package a command needs can be looked for off Debian.
for list in $(compgen -A arrayvar | grep '_PACKAGES$'); do
  declare -n packages=$list
  for package in "${packages[@]}"; do
    [ -n "${PROVIDES[$package]+known}" ] || fail "$list names $package, which provides.sh does not"
  done
done

# What Debian says is installed here, the script finds off Debian.
if command -v dpkg-query >/dev/null; then
  for package in "${!PROVIDES[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || continue
    expect "installed $package" 0 "" env PATH="$off_debian" "$need" "$package"
  done
fi

# What ./run (with its tour) and ./test unit ask for, as they ask.
expect "./run's packages" 0 "" env PATH="$off_debian" "$need" "${BUILD_PACKAGES[@]}"
expect "./test unit's packages" 0 "" env PATH="$off_debian" "$need" "${UNIT_TEST_PACKAGES[@]}"
# The tour's programs come with ./run's tour, or ./test's later stages: asked for where they are.
tour_here=yes
for program in Xvfb xauth xdotool convert; do command -v "$program" >/dev/null || tour_here=no; done
if [ "$tour_here" = yes ]; then
  expect "the tour's packages" 0 "" env PATH="$off_debian" "$need" "${TOUR_PACKAGES[@]}"
fi

not_found="Not found, and no apt-get here to install it:"
expect "a program missing" 1 "$not_found the program xdotool (Debian package xdotool)" \
  env PATH="$work/no-xdotool" "$need" xauth xdotool
expect "headers missing" 1 \
  "$not_found the header GL/freeglut.h (Debian package freeglut3-dev); the header gtest/gtest.h (Debian package libgtest-dev)" \
  env PATH="$off_debian" CXX="$work/blind-c++" "$need" freeglut3-dev libgtest-dev
expect "no browser" 1 \
  "$not_found Chromium (chromium or chromium-browser on PATH, or CORVANE_CHROMIUM) (Debian package chromium)" \
  env -u CORVANE_CHROMIUM PATH="$work/no-chromium" "$need" chromium
# A browser named by CORVANE_CHROMIUM is taken where it is a program, whatever its name.
printf '#!/bin/sh\n' >"$work/a-browser"
chmod +x "$work/a-browser"
expect "the browser named" 0 "" \
  env PATH="$work/no-chromium" CORVANE_CHROMIUM="$work/a-browser" "$need" chromium
expect "the browser named but missing" 1 \
  "$not_found the program $work/no-browser (CORVANE_CHROMIUM) (Debian package chromium)" \
  env PATH="$work/no-chromium" CORVANE_CHROMIUM="$work/no-browser" "$need" chromium
expect "a package nothing says how to find" 1 \
  "$not_found what the Debian package corvane-extras provides, which no table here says how to find" \
  env PATH="$off_debian" "$need" corvane-extras
expect "an old cmake off Debian" 1 "Corvane needs CMake 3.25 or newer; the cmake on PATH is 3.22.1" \
  env PATH="$work/old-cmake:$off_debian" "$need" make cmake
if command -v dpkg-query >/dev/null && command -v apt-get >/dev/null; then
  expect "an old cmake on Debian" 1 "Corvane needs CMake 3.25 or newer; the cmake on PATH is 3.22.1" \
    env PATH="$work/old-cmake:$PATH" "$need" cmake
fi

[ $failures -eq 0 ] && echo "The setup script found, or named as missing, what it should."
exit $((failures > 0))
