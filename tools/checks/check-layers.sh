#!/usr/bin/env bash
# Checks that the arrows between Corvane's folders point down, by the folder each file lies in:
# world/ uses nothing above it, sim/ and gfx/ use world/, app/ uses those three. A folder within
# one of them (gfx/webgl/, the page's drawer) is that layer's own: the layers above reach it only
# through the layer's headers, so that a platform half never includes a drawer. Only gfx/ draws:
# GL's own headers are included nowhere else in the product. page/ is what the page ships beyond
# the program (its shell, its digests, its server) and uses nothing but itself. The tools (tools/,
# bench/ and the rest) use the product and each other; only tests/ uses test code. Reads every
# C++ include and every relative JavaScript import, and names each one that points the wrong way.
#
#   tools/checks/check-layers.sh [FOLDER]      (default: this repository)
set -euo pipefail
cd "${1:-$(dirname "$0")/../..}"

find . \( -name build -o -name node_modules -o -name .git \) -prune -o -type f \
  \( -name '*.cpp' -o -name '*.h' -o -name '*.mjs' -o -name '*.js' \) -print | sed 's|^\./||' | sort |
  awk '
    # What a file is, by the folder it lies in.
    function kind(path,   top) {
      top = path; sub(/\/.*/, "", top)
      if (top == path) return "tool"
      if (top ~ /^(world|sim|gfx|app|page)$/) return top
      if (top == "tests") return "test"
      return "tool"
    }
    # The folder within a layer that `path` lies in ("gfx/webgl"), or "" for the files at the top of a layer.
    function room(path,   parts) {
      if (split(path, parts, "/") < 3 || !(kind(path) in layer)) return ""
      return parts[1] "/" parts[2]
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
    function refuse(file, number, target, why) {
      printf "%s:%d: uses %s: %s\n", file, number, target, why > "/dev/stderr"
      failed = 1
    }
    function check(file, number, target,   k, used) {
      k = kind(file)
      used = kind(target)
      if (index(" " allowed[k] " ", " " used " ") == 0)
        refuse(file, number, target, k " code may use only " allowed[k])
      else if (room(target) != "" && k != used && k != "test")
        refuse(file, number, target, room(target) "/ lies within " used "/, reached only through the headers of " used "/")
    }
    # A header of the system or of a library, in angle brackets.
    function checkSystem(file, number, header,   k) {
      k = kind(file)
      if (header ~ /^(GL\/(gl|glu|glext)\.h|GLES[0-9]*\/)/ && (k in layer) && k != "gfx")
        refuse(file, number, "<" header ">", "only gfx code draws")
    }
    BEGIN {
      allowed["world"] = "world"
      allowed["sim"] = "world sim"
      allowed["gfx"] = "world gfx"
      allowed["app"] = "world sim gfx app"
      allowed["page"] = "page"
      allowed["tool"] = "world sim gfx app page tool"
      allowed["test"] = "world sim gfx app page tool test"
      layer["world"]; layer["sim"]; layer["gfx"]; layer["app"]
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
        } else if (cpp && match(line, /^[ \t]*#[ \t]*include[ \t]*<[^>]+>/)) {
          name = substr(line, RSTART, RLENGTH); sub(/^[^<]*</, "", name); sub(/>$/, "", name)
          checkSystem(file, number, name)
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
