#!/usr/bin/env bash
# The archive listing beside bsdtar: makes the 10,000-entry zip of the fixtures (and a
# deflated copy of it), times `bsdtar -tf` on each (five runs, the median) and runs
# bm_archives on each.
# Usage: bench/archives.sh [BUILD_DIR]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../build}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
python3 "$here/../tests/fixtures/fxarchives.py" "$work" >/dev/null
python3 - "$work/many.zip" "$work/many-deflated.zip" <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as src, zipfile.ZipFile(sys.argv[2], "w", zipfile.ZIP_DEFLATED) as dst:
    for info in src.infolist():
        dst.writestr(info.filename, src.read(info), zipfile.ZIP_DEFLATED)
PY
for zip in "$work/many.zip" "$work/many-deflated.zip"; do
  echo "== $(basename "$zip") ($(stat -c %s "$zip") bytes)"
  times=()
  for i in 1 2 3 4 5; do
    s=$(date +%s%N); bsdtar -tf "$zip" > /dev/null; e=$(date +%s%N)
    times+=($(( (e - s) / 1000 )))
  done
  printf 'bsdtar -tf: median %s us\n' "$(printf '%s\n' "${times[@]}" | sort -n | sed -n 3p)"
  PLENDOR_BENCH_ZIP="$zip" "$build/bench/bm_archives" --benchmark_counters_tabular=true 2>/dev/null | grep -E "BM_|rows"
done
