#!/usr/bin/env bash
# Makes a FAT32 image with 50,000 files in 100 folders (some long names, some deleted),
# for comparing `plendor-bench analyse` with `fls -r -p` on the same image:
#   bench/make_fat32_50k.sh /tmp/fat32-50k.img
# The image is not committed; it takes about a minute to make.
set -euo pipefail
out="${1:-/tmp/fat32-50k.img}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export MTOOLS_SKIP_CHECK=1
python3 - "$work/tree" <<'PY'
import os, sys
root = sys.argv[1]
for d in range(100):
    folder = os.path.join(root, f"Folder number {d:03d}")
    os.makedirs(folder)
    for f in range(500):
        name = f"file {f:03d} with a long name.txt" if f % 2 else f"F{f:05d}.TXT"
        with open(os.path.join(folder, name), "w") as h:
            h.write(f"{d}/{f}\n" * (f % 7 + 1))
PY
rm -f "$out"
mkfs.fat -C -F 32 -s 1 -n BENCH50K "$out" $((160 * 1024)) >/dev/null
mcopy -s -Q -i "$out" "$work/tree/"* ::/
# Delete every tenth file of the first ten folders: deleted entries for both tools.
for d in $(seq -f "%03g" 0 9); do
  for f in $(seq 0 10 490); do
    if (( f % 2 )); then n="file $(printf %03d "$f") with a long name.txt"; else n="F$(printf %05d "$f").TXT"; fi
    echo "::/Folder number $d/$n"
  done
done | xargs -d '\n' mdel -i "$out"
echo "$out: $(fls -r -p "$out" | wc -l) entries listed by fls"
