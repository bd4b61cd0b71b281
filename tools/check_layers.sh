#!/usr/bin/env bash
# Fails when a source file includes a header of a layer above its own.
# The layers, bottom up: runtime/, kinds/, then primitives/ and bindings/
# side by side (neither includes the other), language/ on top. Tests,
# tools and benchmarks may include any layer. Reads the files git tracks
# and the untracked ones it does not ignore.
set -eu
cd "$(dirname "$0")/.."
git rev-parse --is-inside-work-tree >/dev/null 2>&1 || { echo "check_layers: not a git checkout, nothing checked"; exit 0; }
git ls-files --cached --others --exclude-standard 'runtime/*' 'kinds/*' 'primitives/*' 'bindings/*' 'language/*' | grep -E '\.(h|cpp)$' |
  xargs -r grep -sHnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' | awk -F: '
  BEGIN { below["runtime"] = " runtime "; below["kinds"] = " runtime kinds "; below["primitives"] = " runtime kinds primitives "
          below["bindings"] = " runtime kinds bindings "; below["language"] = " runtime kinds primitives bindings language " }
  { split($1, f, "/"); match($0, /"[^"]*"/); inc = substr($0, RSTART + 1, RLENGTH - 2); split(inc, h, "/")
    if ((h[1] in below) && index(below[f[1]], " " h[1] " ") == 0) { s = below[f[1]]; gsub(/^ | $/, "", s)
      printf "%s:%s: includes %s, but %s/ may include only: %s\n", $1, $2, inc, f[1], s; bad = 1 } }
  END { if (bad) { print "check_layers: a file may include only its own layer and the layers below it" > "/dev/stderr"; exit 1 } }'
