#!/bin/bash
# Time of a recovery whose live files' chains break in both FAT copies in front of a long
# stretch that live chains hold: a sparse FAT32 card (mkfs.fat -F 32 -s 1) with FILES live
# files of three clusters (1,536 bytes) side by side from cluster 3, each chain ending at a
# free entry at its second cluster in both copies, then BIG.BIN holding HELD clusters in one
# straight chain, then the root folder's further clusters. Each small file's rest is read as
# contiguous over the clusters no live chain holds: past every small file after it and
# BIG.BIN, into the free clusters after the root folder. The data clusters hold zeros (the
# image stays sparse).
#
#   bench/broken_chains.sh make IMAGE [FILES] [HELD]   builds the card (1600 files before
#                                                      1000000 held clusters: about 530 MB)
#   bench/broken_chains.sh run PLENDOR_BENCH IMAGE OUTDIR
#                                                      "plendor-bench recover IMAGE OUTDIR/ours",
#                                                      then "tsk_recover -e IMAGE OUTDIR/tsk",
#                                                      each under /usr/bin/time -v: wall time,
#                                                      peak resident memory, exit status, load
#
# Both tools write BIG.BIN (HELD x 512 bytes) and the small files into OUTDIR.
set -euo pipefail

make_image() {
    local out=$1 files=$2 held=$3
    # The clusters laid out, the root folder's and room for the rests, and the two tables.
    # (FAT32 with 512-byte clusters takes 33 MiB at least.)
    local mib=$(( (2 * files + held + 8192) * 512 / 1048576 * 103 / 100 + 40 ))
    rm -f "$out"
    truncate -s "${mib}M" "$out"
    mkfs.fat -F 32 -s 1 -n BROKEN "$out" >/dev/null
    python3 - "$out" "$files" "$held" <<'EOF'
import array, struct, sys
image, files, held = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
with open(image, 'r+b') as f:
    bs = f.read(512)
    bps, spc, reserved, nfats = struct.unpack_from('<H', bs, 11)[0], bs[13], struct.unpack_from('<H', bs, 14)[0], bs[16]
    total = struct.unpack_from('<H', bs, 19)[0] or struct.unpack_from('<I', bs, 32)[0]
    fatsz, root = struct.unpack_from('<I', bs, 36)[0], struct.unpack_from('<I', bs, 44)[0]
    data = reserved + nfats * fatsz
    last = (total - data) // spc + 1            # the highest data cluster
    f.seek(reserved * bps)
    fat = array.array('I')
    fat.frombytes(f.read(fatsz * bps))
    # Small file k: clusters 3 + 2k and the one after it, whose entry is free.
    for k in range(files):
        s = 3 + 2 * k
        fat[s] = s + 1
        fat[s + 1] = 0
    big = 3 + 2 * files
    fat[big:big + held - 1] = array.array('I', range(big + 1, big + held))
    fat[big + held - 1] = 0x0FFFFFFF
    # The root folder: its first cluster, then as many as its entries take after BIG.BIN.
    per = bps * spc // 32
    more = (files + 2 + per - 1) // per - 1
    chain = [root] + list(range(big + held, big + held + more))
    if chain[-1] + 16 > last:
        sys.exit('the card is too small')
    for a, b in zip(chain, chain[1:]):
        fat[a] = b
    fat[chain[-1]] = 0x0FFFFFFF
    for k in range(nfats):
        f.seek((reserved + k * fatsz) * bps)
        f.write(fat.tobytes())
    def entry(name, first, size):
        e = bytearray(32)
        e[0:11] = name
        e[11] = 0x20
        struct.pack_into('<HHHH', e, 20, first >> 16, 0x6C00, 0x4A21, first & 0xFFFF)
        struct.pack_into('<I', e, 28, size)
        return bytes(e)
    # The label mkfs.fat wrote stays the first entry.
    entries = [entry(b'F%07dBIN' % k, 3 + 2 * k, 3 * bps * spc) for k in range(files)]
    entries.append(entry(b'BIG     BIN', big, held * bps * spc))
    raw = b''.join(entries)
    at, first = 0, True
    for c in chain:
        room = bps * spc - (32 if first else 0)
        f.seek((data + (c - 2) * spc) * bps + (32 if first else 0))
        f.write(raw[at:at + room])
        at += room
        first = False
print('%d broken files, BIG.BIN of %d clusters, root folder in %d clusters' % (files, held, len(chain)), file=sys.stderr)
EOF
}

. "$(dirname "${BASH_SOURCE[0]}")/run_one.sh"

case "${1:-}" in
make) make_image "${2:?image}" "${3:-1600}" "${4:-1000000}" ;;
run)
    bench=${2:?plendor-bench}
    image=${3:?image}
    outdir=${4:?outdir}
    rm -rf "$outdir/ours" "$outdir/tsk"
    mkdir -p "$outdir/ours" "$outdir/tsk"
    run_one "plendor-bench recover" "$bench" recover "$image" "$outdir/ours"
    run_one "tsk_recover -e" tsk_recover -e "$image" "$outdir/tsk"
    ;;
*)
    sed -n '2,18p' "$0"
    exit 2
    ;;
esac
