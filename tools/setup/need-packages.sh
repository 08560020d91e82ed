#!/usr/bin/env bash
# Installs whichever of the Debian packages named as arguments are not installed yet. Without
# Debian's package tools (apt-get and dpkg-query), it looks for what Corvane uses of each package
# instead (provides.sh), and either carries on or stops with one line naming each thing missing
# and the package that provides it. Either way, a cmake among them must be as new as
# CMakeLists.txt asks.
set -euo pipefail
here=$(dirname "$0")

# The CMake version CMakeLists.txt and the presets ask for.
cmake_needed() {
  sed -n 's/^set(corvane_cmake_needed \([0-9.]*\)).*/\1/p' "$here/../../CMakeLists.txt"
}

# Stops when the cmake on PATH is older than Corvane needs (no presets file it could read).
check_cmake_version() {
  local needed have
  needed=$(cmake_needed)
  have=$(cmake --version | sed -n 's/^cmake version \([0-9.]*\).*/\1/p')
  if [ "$(printf '%s\n%s\n' "$needed" "$have" | sort -V | head -n1)" != "$needed" ]; then
    echo "Corvane needs CMake $needed or newer; the cmake on PATH is ${have:-of no known version}" >&2
    exit 1
  fi
}

install_missing_debian_packages() {
  local package missing=()
  for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$package")
    fi
  done
  [ "${#missing[@]}" -eq 0 ] && return 0

  echo "Installing Debian packages: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

compiler() { echo "${CXX:-c++}"; }

# True when the thing KIND:NAME is on this machine.
found() {
  local kind=${1%%:*} name=${1#*:} alternative
  case "$kind" in
    program)
      for alternative in ${name//|/ }; do command -v "$alternative" >/dev/null && return 0; done
      return 1 ;;
    compiler) command -v "$(compiler)" >/dev/null ;;
    header) echo "#include <$name>" | "$(compiler)" -E -x c++ - >/dev/null 2>&1 ;;
    library) [[ "$("$(compiler)" -print-file-name="$name" 2>/dev/null)" == /* ]] ;;
    file) [ -e "$name" ] ;;
    fuzzer)
      echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }' |
        clang++-14 -fsanitize=fuzzer,address,undefined -x c++ - -o /dev/null >/dev/null 2>&1 ;;
    browser)
      if [ -n "${CORVANE_CHROMIUM:-}" ]; then [ -x "$CORVANE_CHROMIUM" ]; else found 'program:chromium|chromium-browser'; fi ;;
  esac
}

# The thing KIND:NAME in words.
describe() {
  local kind=${1%%:*} name=${1#*:}
  case "$kind" in
    program) echo "the program ${name//|/ or }" ;;
    compiler) echo "the C++ compiler $(compiler)" ;;
    header) echo "the header $name" ;;
    library) echo "the library $name" ;;
    file) echo "the file $name" ;;
    fuzzer) echo "libFuzzer for clang++-14" ;;
    browser)
      if [ -n "${CORVANE_CHROMIUM:-}" ]; then echo "the program $CORVANE_CHROMIUM (CORVANE_CHROMIUM)"
      else echo "Chromium (chromium or chromium-browser on PATH, or CORVANE_CHROMIUM)"; fi ;;
  esac
}

look_for_what_packages_provide() {
  source "$here/provides.sh"
  local package thing missing=()
  for package in "$@"; do
    if [ -z "${PROVIDES[$package]+known}" ]; then
      missing+=("what the Debian package $package provides, which no table here says how to find")
      continue
    fi
    for thing in ${PROVIDES[$package]}; do
      found "$thing" || missing+=("$(describe "$thing") (Debian package $package)")
    done
  done
  [ "${#missing[@]}" -eq 0 ] && return 0
  local line=${missing[0]} item
  for item in "${missing[@]:1}"; do line+="; $item"; done
  echo "Not found, and no apt-get here to install it: $line" >&2
  exit 1
}

# Each package once, in the order first named.
declare -A named=()
packages=()
for package in "$@"; do
  [ -n "${named[$package]+once}" ] || packages+=("$package")
  named[$package]=1
done
[ "${#packages[@]}" -gt 0 ] || exit 0

if command -v apt-get >/dev/null && command -v dpkg-query >/dev/null; then
  install_missing_debian_packages "${packages[@]}"
else
  look_for_what_packages_provide "${packages[@]}"
fi
if [ -n "${named[cmake]+named}" ]; then check_cmake_version; fi
