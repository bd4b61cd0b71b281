#!/usr/bin/env bash
# Fails when a source file includes a header of a layer above its own.
# The layers, bottom up: runtime/, kinds/, primitives/ and bindings/ (one
# layer), language/. Tests, tools and benchmarks may include any layer.
# Reads the files git tracks and the untracked ones it does not ignore.
set -eu
cd "$(dirname "$0")/.."
git rev-parse --is-inside-work-tree >/dev/null 2>&1 || { echo "check_layers: not a git checkout, nothing checked"; exit 0; }
git ls-files --cached --others --exclude-standard 'runtime/*' 'kinds/*' 'primitives/*' 'bindings/*' 'language/*' | grep -E '\.(h|cpp)$' |
  xargs -r grep -sHnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' | awk -F: '
  BEGIN { rank["runtime"] = 0; rank["kinds"] = 1; rank["primitives"] = 2; rank["bindings"] = 2; rank["language"] = 3 }
  { split($1, f, "/"); match($0, /"[^"]*"/); inc = substr($0, RSTART + 1, RLENGTH - 2); split(inc, h, "/")
    if ((h[1] in rank) && rank[h[1]] > rank[f[1]]) { printf "%s:%s: includes %s, a header of the %s layer above %s/\n", $1, $2, inc, h[1], f[1]; bad = 1 } }
  END { if (bad) { print "check_layers: a file may include only its own layer and the layers below it" > "/dev/stderr"; exit 1 } }'
