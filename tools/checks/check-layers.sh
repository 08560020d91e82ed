#!/usr/bin/env bash
# Checks that the arrows between Corvane's folders point down: world/ uses nothing above it, sim/
# and gfx/ use world/, app/ uses those three; the page's own C++ in web/ is product too, its
# platform (web/platform*) held to app/'s rules and the rest (its drawer and what it draws with)
# to gfx/'s; the tools (tools/, bench/, web/'s scripts and the rest) use the product and each
# other; only tests/ and web/tests/ use test code. Reads every C++ include in quotes and every
# relative JavaScript import, and names each one that points the wrong way.
#
#   tools/checks/check-layers.sh [FOLDER]      (default: this repository)
set -euo pipefail
cd "${1:-$(dirname "$0")/../..}"

find . \( -name build -o -name node_modules -o -name .git \) -prune -o -type f \
  \( -name '*.cpp' -o -name '*.h' -o -name '*.mjs' -o -name '*.js' \) -print | sed 's|^\./||' | sort |
  awk '
    # What a file is, by its path.
    function kind(path) {
      if (path ~ /^world\//) return "world"
      if (path ~ /^sim\//) return "sim"
      if (path ~ /^gfx\//) return "gfx"
      if (path ~ /^app\//) return "app"
      if (path ~ /^web\/platform[^\/]*\.(cpp|h)$/) return "app"
      if (path ~ /^web\/[^\/]*\.(cpp|h)$/) return "gfx"
      if (path ~ /^(tests|web\/tests)\//) return "test"
      return "tool"
    }
    function exists(path,   line, found) {
      found = (getline line < path) >= 0
      close(path)
      return found
    }
    # A path with its "." and ".." steps taken.
    function normal(path,   parts, n, i, out, depth) {
      n = split(path, parts, "/")
      depth = 0
      for (i = 1; i <= n; i++) {
        if (parts[i] == "" || parts[i] == ".") continue
        if (parts[i] == ".." && depth > 0) { depth--; continue }
        out[++depth] = parts[i]
      }
      path = out[1]
      for (i = 2; i <= depth; i++) path = path "/" out[i]
      return path
    }
    function check(file, number, target,   k, used) {
      k = kind(file)
      used = kind(target)
      if (index(" " allowed[k] " ", " " used " ") > 0) return
      printf "%s:%d: uses %s: %s code may use only %s\n", file, number, target, k, allowed[k] > "/dev/stderr"
      failed = 1
    }
    BEGIN {
      allowed["world"] = "world"
      allowed["sim"] = "world sim"
      allowed["gfx"] = "world gfx"
      allowed["app"] = "world sim gfx app"
      allowed["tool"] = "world sim gfx app tool"
      allowed["test"] = "world sim gfx app tool test"
    }
    {
      file = $0
      dir = file; sub(/\/[^\/]*$/, "", dir); if (dir == file) dir = "."
      cpp = file ~ /\.(cpp|h)$/
      number = 0
      while ((getline line < file) > 0) {
        number++
        if (cpp && match(line, /^[ \t]*#[ \t]*include[ \t]*"[^"]+"/)) {
          name = substr(line, RSTART, RLENGTH); sub(/^[^"]*"/, "", name); sub(/"$/, "", name)
          # Written from the root, or beside the including file; a system header in quotes
          # names no file here.
          if (exists(name)) check(file, number, name)
          else if (exists(dir "/" name)) check(file, number, normal(dir "/" name))
        } else if (!cpp && match(line, /(from|import)[ \t]*\(?[ \t]*["\x27]\.\.?\/[^"\x27]+/)) {
          name = substr(line, RSTART, RLENGTH); sub(/^[^"\x27]*["\x27]/, "", name)
          check(file, number, normal(dir "/" name))
        }
      }
      close(file)
    }
    END {
      if (failed) exit 1
      print "Every include and import points down."
    }'
