#!/bin/bash
# Memory of a recovery whose one live file is in as many pieces as the card allows: a sparse
# FAT32 card (mkfs.fat -F 32 -s 1) whose live BIG.BIN takes every other cluster of the card
# (one run per cluster) or, to compare, as many clusters in one straight run; a deleted
# GONE.JPG beside it makes the recovery ask which live file holds its possible starts (the
# live-owner map, made from the whole chain, not only the part the size takes). The data clusters hold zeros (the image stays sparse).
#
#   bench/fragmented_chain.sh make IMAGE SIZE every-other|straight   builds the card (SIZE as
#                                                                    truncate takes it: 16G)
#   bench/fragmented_chain.sh run PLENDOR_BENCH IMAGE OUTDIR         "plendor-bench recover"
#                                                                    under /usr/bin/time -v:
#                                                                    wall time, peak resident
#                                                                    memory, exit status, load
#
# BIG.BIN's chain takes half the card; its size is that or, on a card of 8 GiB and more,
# 4 GiB less 512 bytes (the most a FAT file holds): the recovery writes that much into OUTDIR.
set -euo pipefail

make_image() {
    local out=$1 size=$2 layout=$3
    rm -f "$out"
    truncate -s "$size" "$out"
    mkfs.fat -F 32 -s 1 -n FRAGMENTS "$out" >/dev/null
    python3 - "$out" "$layout" <<'EOF'
import array, struct, sys
image, layout = sys.argv[1], sys.argv[2]
with open(image, 'r+b') as f:
    bs = f.read(512)
    bps, spc, reserved, nfats = struct.unpack_from('<H', bs, 11)[0], bs[13], struct.unpack_from('<H', bs, 14)[0], bs[16]
    total, fatsz, root = struct.unpack_from('<I', bs, 32)[0], struct.unpack_from('<I', bs, 36)[0], struct.unpack_from('<I', bs, 44)[0]
    data = reserved + nfats * fatsz
    last = (total - data) // spc + 1            # the highest data cluster
    count = (last - 3) // 2 + 1                 # clusters of BIG.BIN in either layout
    f.seek(reserved * bps)
    fat = array.array('I')
    fat.frombytes(f.read(fatsz * bps))
    if layout == 'every-other':
        fat[3:3 + 2 * (count - 1):2] = array.array('I', range(5, 3 + 2 * count, 2))
        fat[3 + 2 * (count - 1)] = 0x0FFFFFFF
    elif layout == 'straight':
        fat[3:3 + count - 1] = array.array('I', range(4, 3 + count))
        fat[3 + count - 1] = 0x0FFFFFFF
    else:
        sys.exit('layout: every-other or straight')
    for k in range(nfats):
        f.seek((reserved + k * fatsz) * bps)
        f.write(fat.tobytes())
    # Root folder: the label entry first, then BIG.BIN and the deleted GONE.JPG, whose low
    # start (cluster 5) is searched over its high halves: BIG.BIN's chain holds every one, so
    # the owners of the clusters are asked, and GONE.JPG is not written (its start is BIG's).
    def entry(name, attr, first, size):
        e = bytearray(32)
        e[0:11] = name
        e[11] = attr
        struct.pack_into('<HHHH', e, 20, first >> 16, 0x6C00, 0x4A21, first & 0xFFFF)
        struct.pack_into('<I', e, 28, size)
        return bytes(e)
    f.seek((data + (root - 2) * spc) * bps + 32)
    # A FAT file holds less than 4 GiB: the chain goes on past the size on a large card.
    f.write(entry(b'BIG     BIN', 0x20, 3, min(count * bps * spc, 0xFFFFFE00)))
    f.write(entry(b'\xe5ONE    JPG', 0x20, 5, 65536))
print('BIG.BIN: %d clusters' % count, file=sys.stderr)
EOF
}

run_bench() {
    local bench=$1 image=$2 outdir=$3
    rm -rf "$outdir"
    mkdir -p "$outdir"
    local log
    log=$(mktemp)
    set +e
    /usr/bin/time -v "$bench" recover "$image" "$outdir" 2>"$log" >/dev/null
    local status=$?
    set -e
    grep -E '^recovered|not in full|Elapsed \(wall|Maximum resident' "$log" | sed 's/^[[:space:]]*//'
    echo "exit status: $status"
    echo "load: $(cut -d' ' -f1 /proc/loadavg)"
    rm -f "$log"
}

case "${1:-}" in
make) make_image "$2" "$3" "$4" ;;
run) run_bench "$2" "$3" "$4" ;;
*)
    sed -n '2,16p' "$0"
    exit 2
    ;;
esac
