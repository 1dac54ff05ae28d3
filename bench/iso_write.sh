#!/bin/bash
# Writing recovered files into an ISO image, as the recovery wizard's image output does,
# against xorriso's mkisofs emulation over the same files extracted to a folder.
#
#   bench/iso_write.sh make IMAGE [MIB]      builds a FAT32 image of MIB MiB (default 3072)
#                                            holding a folder of 8 large files (about a tenth
#                                            of MIB each) and a folder of 2,000 small ones
#                                            (4 KiB to 64 KiB)
#   bench/iso_write.sh run PLENDOR_BENCH IMAGE [RUNS]
#                                            reads IMAGE once into the page cache, extracts its
#                                            files once with "plendor-bench recover", then in
#                                            turn (RUNS times, default 3) writes the image with
#                                            "plendor-bench iso" and with "xorriso -as mkisofs
#                                            -J -R" of the extracted folder; prints each run's
#                                            wall time and MB/s of image written (1 MB = 10^6
#                                            bytes) and checks that both images list the same
#                                            files with the same bytes (xorriso -check_md5 is
#                                            not used: the file sums are compared directly).
#
# Outputs go beside IMAGE and are removed at the end.
set -euo pipefail

make_image() {
    local out=$1 mib=${2:-3072}
    local dir
    dir=$(mktemp -d)
    trap 'rm -rf "$dir"' RETURN
    mkdir -p "$dir/big" "$dir/small"
    local big=$(((mib * 8 / 10 - 80) / 8))
    for i in 1 2 3 4 5 6 7 8; do
        head -c $((big * 1048576)) </dev/zero | openssl enc -aes-128-ctr -nosalt -pass pass:iso$i -pbkdf2 \
            2>/dev/null >"$dir/big/video$i.bin"
    done
    for i in $(seq 1 2000); do
        head -c $((4096 + (i * 7919) % 61440)) /usr/share/common-licenses/GPL-3 >"$dir/small/note$i.txt" 2>/dev/null ||
            head -c $((4096 + (i * 7919) % 61440)) </dev/urandom >"$dir/small/note$i.txt"
    done
    rm -f "$out"
    truncate -s $((mib * 1048576)) "$out"
    mkfs.fat -F 32 -n ISOBENCH "$out" >/dev/null
    MTOOLS_SKIP_CHECK=1 mcopy -s -i "$out" "$dir/big" "$dir/small" ::/
}

now() { date +%s.%N; }

rate() {  # rate BYTES START END
    awk -v b="$1" -v s="$2" -v e="$3" 'BEGIN { printf "%.2f s  %.0f MB/s", e - s, b / (e - s) / 1e6 }'
}

sums() {  # the files of an ISO image with their sha256, sorted
    local iso=$1 out
    out=$(mktemp -d)
    xorriso -osirrox on -indev "$iso" -extract / "$out" >/dev/null 2>&1
    (cd "$out" && find . -type f -print0 | sort -z | xargs -0 sha256sum)
    rm -rf "$out"
}

run() {
    local tool=$1 image=$2 runs=${3:-3}
    local dir
    dir=$(cd "$(dirname "$image")" && pwd)
    tree=$dir/iso-bench-tree ours=$dir/iso-bench-ours.iso theirs=$dir/iso-bench-xorriso.iso
    trap 'rm -rf "$tree" "$ours" "$theirs"' EXIT
    cat "$image" >/dev/null
    rm -rf "$tree"
    "$tool" recover "$image" "$tree" 2>/dev/null
    for ((r = 1; r <= runs; r++)); do
        rm -f "$ours" "$theirs"
        local s e
        s=$(now)
        "$tool" iso "$image" "$ours" 2>/dev/null
        e=$(now)
        echo "run $r  plendor-bench iso       $(rate "$(stat -c %s "$ours")" "$s" "$e")"
        s=$(now)
        xorriso -as mkisofs -quiet -J -R -V RECOVERED -o "$theirs" "$tree" 2>/dev/null
        e=$(now)
        echo "run $r  xorriso -as mkisofs     $(rate "$(stat -c %s "$theirs")" "$s" "$e")"
    done
    if diff <(sums "$ours") <(sums "$theirs") >/dev/null; then
        echo "both images hold the same files with the same bytes"
    else
        echo "the images differ" >&2
        exit 1
    fi
}

case "${1:-}" in
make) make_image "$2" "${3:-}" ;;
run) run "$2" "$3" "${4:-}" ;;
*) echo "usage: $0 make IMAGE [MIB] | run PLENDOR_BENCH IMAGE [RUNS]" >&2; exit 2 ;;
esac
