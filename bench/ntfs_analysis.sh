#!/usr/bin/env bash
# NTFS analysis benchmark: builds an NTFS image with many small files in nested folders
# through ntfs-3g (a quarter of them deleted again), then times `plendor-bench analyse`
# against The Sleuth Kit's `fls -r -p` on the same image, side by side, and reports the
# peak memory of each run and plendor-bench's memory per found entry.
#   bench/ntfs_analysis.sh [BUILD_DIR] [FILES]     (defaults: build, 100000)
# Needs mkntfs, ntfs-3g with FUSE, fusermount, fls and GNU time.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$top/build}"
files="${2:-100000}"
work="$(mktemp -d)"
trap 'mountpoint -q "$work/mnt" && fusermount -u "$work/mnt"; rm -rf "$work"' EXIT
img="$work/many.img"
mkdir -p "$work/mnt"
# 1 KiB records, resident data: about 1.5 KiB of volume per file, plus room to spare.
truncate -s $(( files * 3 / 2 + 65536 ))K "$img"
mkntfs -F -f -q -s 512 -c 4096 "$img" >/dev/null
ntfs-3g -o no_detach "$img" "$work/mnt" &
pid=$!
for _ in $(seq 100); do mountpoint -q "$work/mnt" && break; sleep 0.1; done
per=1000
for ((d = 0; d < files / per; d++)); do
  dir="$work/mnt/folder$((d / 10))/sub$d"
  mkdir -p "$dir"
  (cd "$dir" && for ((i = 0; i < per; i++)); do printf 'file %d of %d\n' $i $d > "f$i.txt"; done)
  # Every fourth folder's files are deleted: their records stay in the MFT.
  if ((d % 4 == 3)); then rm -f "$dir"/*.txt; fi
done
sync
fusermount -u "$work/mnt"
wait "$pid"

measure() {  # label, command...
  local label=$1; shift
  /usr/bin/time -f '%e %M' -o "$work/time" "$@" > "$work/$label.out" 2>"$work/$label.err"
  read -r secs kib < "$work/time"
  printf '%-16s %8.2f s %8d KiB peak  %8d lines\n' "$label" "$secs" "$kib" "$(wc -l < "$work/$label.out")"
  eval "${label//-/_}_secs=$secs; ${label//-/_}_kib=$kib"
}
echo "image: $(du -h --apparent-size "$img" | cut -f1), $files files written"
cat "$img" > /dev/null  # both tools start from the page cache
measure fls fls -r -p "$img"
measure plendor-bench "$build/bench/plendor-bench" analyse "$img"
entries=$(wc -l < "$work/plendor-bench.out")
awk -v a="$fls_secs" -v b="$plendor_bench_secs" 'BEGIN { if (b > 0) printf "speed-up over fls: %.1fx\n", a / b }'
# Memory per found entry: peak above that of the same tool on an empty volume.
small="$work/small.img"
truncate -s 16M "$small"
mkntfs -F -f -q "$small" >/dev/null
/usr/bin/time -f '%M' -o "$work/base" "$build/bench/plendor-bench" analyse "$small" >/dev/null 2>&1
awk -v p="$plendor_bench_kib" -v b="$(cat "$work/base")" -v n="$entries" \
  'BEGIN { if (n > 0) printf "plendor-bench memory per found entry: %.0f bytes\n", (p - b) * 1024 / n }'
