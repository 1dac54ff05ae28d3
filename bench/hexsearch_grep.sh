#!/usr/bin/env bash
# The hex viewer's search against grep -F, each as a whole process over the same image in the
# page cache, the two run in turn; prints every run and the medians.
#   bench/hexsearch_grep.sh make-random IMAGE [GIB]  the benchmark's own bytes (bm_hexsearch's
#                                                   generator: pseudo-random even bytes)
#   bench/hexsearch_grep.sh make-disk IMAGE [GIB]    data like a disk's: random bytes (old data
#                                                   in free space) under a FAT32 volume filled
#                                                   with programs, libraries, documents and
#                                                   translations copied from /usr
#   bench/hexsearch_grep.sh run IMAGE [RUNS] [BUILD_DIR]
# run times, in turn: an 8-byte pattern that is absent (4D 5A 90 00 03 00 00 01) forward and
# backward with `plendor-bench hexsearch`, a text with case ignored, and `grep -c -F -a` of the
# same bytes (and `grep -c -F -a -i` of the text). Needs GNU time, mkfs.fat and mtools.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cmd="${1:?make-random, make-disk or run}"
img="${2:?IMAGE}"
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
  runs="${3:-5}"
  build="${4:-$top/build}"
  bench="$build/bench/plendor-bench"
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  printf '\x4d\x5a\x90\x00\x03\x00\x00\x01' > "$work/pattern"
  cat "$img" > /dev/null
  one() {  # label, command...
    local label=$1; shift
    /usr/bin/time -f "%e %U %S" -o "$work/t" "$@" > "$work/out" 2>/dev/null || true
    echo "$label $(tail -n 1 "$work/t") $(head -c 40 "$work/out" | tr '\n' ' ')" | tee -a "$work/all"
  }
  for ((r = 0; r < runs; r++)); do
    one forward "$bench" hexsearch "$img" "4D 5A 90 00 03 00 00 01"
    one grep-F grep -c -F -a -f "$work/pattern" "$img"
    one backward "$bench" hexsearch "$img" "4D 5A 90 00 03 00 00 01" backward
    one nocase "$bench" hexsearch "$img" "Searched Text" text nocase
    one grep-F-i grep -c -F -a -i "Searched Text" "$img"
  done
  echo "median wall / user / sys (s):"
  for label in forward grep-F backward nocase grep-F-i; do
    for col in 2 3 4; do
      awk -v l="$label" -v c="$col" '$1 == l { print $c }' "$work/all" | sort -g | awk '{ a[NR] = $1 } END { printf "%s ", a[int((NR + 1) / 2)] }'
    done | sed "s/^/$label: /"
    echo
  done
  ;;
*)
  echo "usage: $0 make-random|make-disk IMAGE [GIB] | run IMAGE [RUNS] [BUILD_DIR]" >&2
  exit 2
  ;;
esac
