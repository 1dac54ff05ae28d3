#!/usr/bin/env bash
# Find File benchmark: builds the NTFS image of bench/ntfs_analysis.sh (many small files in
# nested folders through ntfs-3g, every fourth folder's files deleted again), then times a
# mask search over its found files, `plendor-bench find IMAGE MASK` (mount, analysis and the
# breadth-first search Find File runs), against `fls -r -p IMAGE | grep` over the same image,
# side by side, and checks that both name the same files.
#   bench/ntfs_find.sh [BUILD_DIR] [FILES] [MASK REGEX]   (defaults: build, 100000, '*7.txt' '7\.txt$')
# With PLENDOR_BENCH_IMAGE=PATH the image is made there and kept, or taken from there when it
# exists, so that repeated runs (or another timer) measure the same image.
# Needs mkntfs, ntfs-3g with FUSE, fusermount, fls, bc and GNU time.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$top/build}"
files="${2:-100000}"
mask="${3:-*7.txt}"
regex="${4:-7\.txt$}"
work="$(mktemp -d)"
trap 'mountpoint -q "$work/mnt" && fusermount -u "$work/mnt"; rm -rf "$work"' EXIT
img="${PLENDOR_BENCH_IMAGE:-$work/many.img}"
mkdir -p "$work/mnt"
if [ ! -e "$img" ]; then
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
  if ((d % 4 == 3)); then rm -f "$dir"/*.txt; fi
done
sync
fusermount -u "$work/mnt"
wait "$pid"
fi

measure() {  # label, shell command
  local label=$1; shift
  /usr/bin/time -f '%e %U %S %M' -o "$work/time" sh -c "$1" > "$work/$label.out" 2>"$work/$label.err"
  read -r secs user sys kib < "$work/time"
  printf '%-16s %8.2f s elapsed %8.2f s cpu %8d KiB peak  %8d lines\n' "$label" "$secs" \
    "$(echo "$user + $sys" | bc)" "$kib" "$(wc -l < "$work/$label.out")"
}
echo "image: $(du -h --apparent-size "$img" | cut -f1), $files files written; mask $mask, regex $regex"
cat "$img" > /dev/null  # both tools start from the page cache
measure fls-grep "fls -r -p '$img' | grep -i '$regex'"
measure plendor-find "'$build/bench/plendor-bench' find '$img' '$mask'"
grep '^found' "$work/plendor-find.err" || true
# The same files: the paths both name. fls also names what is left only in a deleted folder's
# index, with a "-" type ("r/-"): those records were reused, and the analysis reads records,
# not index remains. The two tools may tell a record's deleted state apart differently, so
# the paths are compared whatever that state.
grep -v '^./- ' "$work/fls-grep.out" | cut -f2- | sort > "$work/a" || true
cut -f4- "$work/plendor-find.out" | sort > "$work/b"
printf 'paths with a record: fls %d, plendor-bench %d, in both %d (fls index remains: %d)\n' \
  "$(wc -l < "$work/a")" "$(wc -l < "$work/b")" "$(comm -12 "$work/a" "$work/b" | wc -l)" \
  "$(grep -c '^./- ' "$work/fls-grep.out" || true)"
