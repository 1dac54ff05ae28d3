#!/usr/bin/env bash
# Makes the two images bench/bm_found_file_read reads (not committed; about half a minute):
#   $TMPDIR/plendor_bm_fat32.img  FAT32, 4 KiB clusters: the volume filled with 64 KiB files,
#                                 every other one deleted, then BIG.BIN (128 MiB) written into
#                                 the 2048 gaps, so its chain has some 2048 fragments
#   $TMPDIR/plendor_bm_ntfs.img   NTFS, 4 KiB clusters, with big.bin (128 MiB) copied in by ntfscp
# and prints the inode of each file for `icat`. Needs mkfs.fat, mtools, mkntfs, ntfscp, fls.
#   bench/make_read_images.sh [FOLDER]      (default: $TMPDIR or /tmp)
set -euo pipefail
out="${1:-${TMPDIR:-/tmp}}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export MTOOLS_SKIP_CHECK=1
PATH="$PATH:/usr/sbin:/sbin"

head -c $((128 << 20)) /dev/urandom > "$work/big.bin"

fat="$out/plendor_bm_fat32.img"
rm -f "$fat"
# 4 KiB clusters, and enough of them (65,525) that the volume is FAT32 to every tool.
mkfs.fat -C -F 32 -s 8 -n BENCHREAD "$fat" $((272 << 10)) >/dev/null
mkdir "$work/fill"
for i in $(seq -w 0 4095); do head -c 65536 < <(yes "F$i") > "$work/fill/F$i.BIN"; done
mcopy -Q -i "$fat" "$work/fill/"* ::/
# The rest of the volume taken by one file (but for a few clusters the folder may need), so
# that little is free but the gaps made next.
free=$(mdir -i "$fat" ::/ | sed -n 's/ bytes free//p' | tr -dc '0-9')
head -c $(( free / 4096 * 4096 - 65536 )) /dev/zero > "$work/filler.bin"
mcopy -i "$fat" "$work/filler.bin" ::/FILLER.BIN
for i in $(seq -w 0 2 4095); do echo "::/F$i.BIN"; done | xargs mdel -i "$fat"
mcopy -i "$fat" "$work/big.bin" ::/BIG.BIN
echo "$fat: BIG.BIN is inode $(fls -p "$fat" | awk -F'[ :\t]+' '$NF == "BIG.BIN" { print $2 }')"

ntfs="$out/plendor_bm_ntfs.img"
rm -f "$ntfs"
truncate -s 192M "$ntfs"
mkntfs -F -f -q -s 512 -c 4096 "$ntfs" >/dev/null 2>&1
ntfscp -f "$ntfs" "$work/big.bin" big.bin >/dev/null
echo "$ntfs: big.bin is inode $(fls -p "$ntfs" | awk -F'[ :\t]+' '$NF == "big.bin" { print $2 }')"
cat "$fat" "$ntfs" > /dev/null  # into the page cache
