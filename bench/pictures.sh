#!/usr/bin/env bash
# The pictures' benchmark (build/bench/bm_pictures) beside the tools it is compared with:
#
#   bench/pictures.sh [BUILD_DIR] [DNG_SIDE]
#
# bm_pictures writes its 12-megapixel JPEG into a scratch folder; 1,000 names of that file are
# thumbnailed by `vipsthumbnail --size 114` (one thread, then as many as it likes), and a DNG
# of DNG_SIDE x DNG_SIDE pixels (default 4000, made by tests/fixtures/make_pictures_src.py) is
# developed at half size by `dcraw_emu -h` and by the decoding helper (BM_RawHalfSize).
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$top/build}"
side="${2:-4000}"
work="$(mktemp -d "${TMPDIR:-/tmp}/plendor-pictures.XXXXXX")"
trap 'rm -rf "$work"' EXIT
export PLENDOR_BENCH_DIR="$work"

mkdir -p "$work/fixtures" "$work/many" "$work/out"
FX_BENCH_DNG_SIDE="$side" /usr/bin/python3 "$top/tests/fixtures/make_pictures_src.py" "$work/fixtures" >/dev/null
export PLENDOR_BENCH_DNG="$work/fixtures/camera bench.dng"

"$build/bench/bm_pictures" --benchmark_counters_tabular=true 2>&1 | grep -E "^(BM_|Benchmark|-)"

for i in $(seq -w 1 1000); do ln "$work/photo.jpg" "$work/many/p$i.jpg"; done
cat "$work/many/"*.jpg > /dev/null  # into the page cache
for threads in 1 0; do
  label="vipsthumbnail --size 114, 1000 files"
  [ "$threads" = 1 ] && label="$label, one thread" || label="$label, its own threads"
  VIPS_CONCURRENCY=$threads /usr/bin/time -f "$label: %e s elapsed, %U s user" \
    vipsthumbnail --size 114 -o "$work/out/%s.jpg" "$work/many/"*.jpg
done
cp "$PLENDOR_BENCH_DNG" "$work/raw.dng"
for run in 1 2 3; do
  /usr/bin/time -f "dcraw_emu -h (run $run): %e s elapsed, %U s user" dcraw_emu -h -T "$work/raw.dng"
done
