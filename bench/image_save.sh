#!/bin/bash
# Saving a range of a drive to a disk image, as the create-image dialog does, against dd.
#
#   bench/image_save.sh make IMAGE [MIB]     builds a source image of MIB MiB (default 1024):
#                                            a third noise, a third text, a third zeros
#   bench/image_save.sh run PLENDOR_BENCH IMAGE [RUNS]
#                                            reads IMAGE once into the page cache, then in turn
#                                            (RUNS times, default 3) saves the range from sector
#                                            2048 to the end raw with "plendor-bench image" and
#                                            copies the same range with "dd bs=1M" into the same
#                                            folder; then a compressed save, and that compressed
#                                            image read back into a raw one. Prints each run's
#                                            wall time and MB/s (1 MB = 10^6 bytes) and checks
#                                            every output against the source range with cmp.
#
# Outputs go beside IMAGE and are removed at the end.
set -euo pipefail

make_image() {
    local out=$1 mib=${2:-1024}
    local third=$((mib / 3))
    local rest=$((mib - 2 * third))
    rm -f "$out"
    head -c $((third * 1048576)) </dev/zero | openssl enc -aes-128-ctr -nosalt -pass pass:image-bench \
        -pbkdf2 2>/dev/null >"$out"
    # Text: a licence text over and over, a realistic kind of compressible data.
    local text=/usr/share/common-licenses/GPL-3
    [ -r "$text" ] || text=/etc/services
    local copies=$(((third * 1048576) / $(stat -c %s "$text") + 1))
    for ((i = 0; i < copies; i++)); do cat "$text"; done >"$out.text"
    truncate -s $((third * 1048576)) "$out.text"
    cat "$out.text" >>"$out"
    rm -f "$out.text"
    head -c $((rest * 1048576)) </dev/zero >>"$out"
}

now() { date +%s.%N; }

rate() {  # rate BYTES START END
    awk -v b="$1" -v s="$2" -v e="$3" 'BEGIN { printf "%.2f s  %.0f MB/s", e - s, b / (e - s) / 1e6 }'
}

run() {
    local tool=$1 image=$2 runs=${3:-3}
    local dir first count bytes
    dir=$(cd "$(dirname "$image")" && pwd)
    first=2048
    count=$(($(stat -c %s "$image") / 512 - first))
    bytes=$((count * 512))
    local raw=$dir/image-bench-raw.dsk dd_out=$dir/image-bench-dd.img
    local packed=$dir/image-bench-packed.dsk back=$dir/image-bench-back.dsk
    trap 'rm -f "$raw" "$dd_out" "$packed" "$back" "$dir/image-bench-range.img"' RETURN
    cat "$image" >/dev/null
    dd if="$image" of="$dir/image-bench-range.img" bs=1M iflag=skip_bytes,count_bytes skip=$((first * 512)) \
        count=$bytes status=none
    echo "range: sectors $first to $((first + count - 1)), $bytes bytes"
    local i s e
    for ((i = 1; i <= runs; i++)); do
        rm -f "$raw" "$dd_out"
        sync
        s=$(now)
        "$tool" image "$image" "$first" "$count" "$raw" 2>/dev/null
        e=$(now)
        echo "run $i  plendor-bench image (raw)  $(rate "$bytes" "$s" "$e")"
        cmp "$raw" "$dir/image-bench-range.img"
        sync
        s=$(now)
        dd if="$image" of="$dd_out" bs=1M iflag=skip_bytes,count_bytes skip=$((first * 512)) count=$bytes status=none
        e=$(now)
        echo "run $i  dd bs=1M                  $(rate "$bytes" "$s" "$e")"
        cmp "$dd_out" "$dir/image-bench-range.img"
    done
    rm -f "$raw" "$dd_out"
    for ((i = 1; i <= runs; i++)); do
        rm -f "$packed" "$back"
        sync
        s=$(now)
        "$tool" image "$image" "$first" "$count" "$packed" compressed 2>/dev/null
        e=$(now)
        echo "run $i  compressed save             $(rate "$bytes" "$s" "$e")  ($(stat -c %s "$packed") bytes)"
        sync
        s=$(now)
        "$tool" image "$packed" 0 "$count" "$back" 2>/dev/null
        e=$(now)
        echo "run $i  compressed read back to raw $(rate "$bytes" "$s" "$e")"
        cmp "$back" "$dir/image-bench-range.img"
    done
}

case "${1:-}" in
make) make_image "${2:?IMAGE}" "${3:-1024}" ;;
run) run "${2:?PLENDOR_BENCH}" "${3:?IMAGE}" "${4:-3}" ;;
*)
    sed -n '2,16p' "$0"
    exit 2
    ;;
esac
