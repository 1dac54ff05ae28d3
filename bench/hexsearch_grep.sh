#!/usr/bin/env bash
# The hex viewer's search against grep in its fast form (LC_ALL=C grep -c -F -a), each as a
# whole process over the same image in the page cache:
#   bench/hexsearch_grep.sh make-random IMAGE [GIB]  the benchmark's own bytes (bm_hexsearch's
#                                                   generator: pseudo-random even bytes)
#   bench/hexsearch_grep.sh make-disk IMAGE [GIB]    data like a disk's: random bytes (old data
#                                                   in free space) under a FAT32 volume filled
#                                                   with programs, libraries, documents and
#                                                   translations copied from /usr
#   bench/hexsearch_grep.sh run FOLDER [RUNS] [BUILD_DIR]
# run measures the hexsearch row of bench/peer_rows.sh with FOLDER as its scratch folder (the
# 2 GiB images hex-even2g.img and hex-disk2g.img are made there when missing): an 8-byte
# pattern that is absent (4D 5A 90 00 03 00 00 01) with `plendor-bench hexsearch` against
# `LC_ALL=C grep -c -F -a` of the same bytes on both images, and a text with case ignored
# against `grep -i`; the two in turn after a warm-up pair, medians with their range and the
# load. Needs mkfs.fat and mtools.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cmd="${1:?make-random, make-disk or run}"
img="${2:?IMAGE or FOLDER}"
PATH="$PATH:/usr/sbin:/sbin"

case "$cmd" in
make-random)
  gib="${3:-2}"
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  # xorshift64, each byte's lowest bit cleared: the pattern's odd bytes never come.
  cc -O2 -x c -o "$work/gen" - <<'C'
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
int main(int argc, char **argv)
{
    FILE *f = fopen(argv[1], "wb");
    const long long size = atoll(argv[2]) << 30;
    static uint64_t block[1 << 17];
    uint64_t x = 0x9E3779B97F4A7C15ull;
    for (long long at = 0; f && at < size; at += (long long)sizeof block) {
        for (size_t i = 0; i < sizeof block / 8; ++i) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            block[i] = x & 0xFEFEFEFEFEFEFEFEull;
        }
        if (fwrite(block, sizeof block, 1, f) != 1)
            return 1;
    }
    return f && fclose(f) == 0 ? 0 : 1;
}
C
  "$work/gen" "$img" "$gib"
  ;;
make-disk)
  gib="${3:-2}"
  head -c $((gib << 30)) /dev/urandom > "$img"
  # mkfs.fat writes only its own areas: the rest keeps the random bytes, as free space keeps
  # old data.
  mkfs.fat -F 32 -n DISKLIKE "$img" >/dev/null
  export MTOOLS_SKIP_CHECK=1
  for d in /usr/bin /usr/share/doc /usr/share/locale; do
    [ -d "$d" ] && mcopy -s -Q -i "$img" "$d" ::/ 2>/dev/null || true
  done
  mdir -i "$img" ::/ | tail -2
  ;;
run)
  # The pairs are the hexsearch row of peer_rows.sh, run in FOLDER.
  runs="${3:-5}"
  build="${4:-$top/build}"
  exec "$top/bench/peer_rows.sh" -n "$runs" -b "$build" "$img" hexsearch
  ;;
*)
  echo "usage: $0 make-random|make-disk IMAGE [GIB] | run FOLDER [RUNS] [BUILD_DIR]" >&2
  exit 2
  ;;
esac
