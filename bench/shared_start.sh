#!/bin/bash
# A recovery where thousands of deleted files begin at one cluster, or are read through chains of
# the other FAT copy that all end in one stretch: each file written names who else claims its
# clusters (the first few, the rest counted), so the cost of that line per file must not grow
# with the claimants.
#
#   bench/shared_start.sh make IMAGE fat K [whole|low|stretch]
#       a sparse 128 MiB FAT32 card (mkfs.fat -F 32 -s 1) whose folders DCIM0, DCIM1, ... hold
#       K deleted entries written by hand into their clusters, 50,000 a folder at most (K =
#       200,000 takes 12,500 clusters), each of 512 bytes and its own times, all beginning at
#       one cluster:
#       whole  .BIN entries that kept their first cluster 0x18100 whole, as Linux and cameras
#              delete (no search; which was written last is said by their times)
#       low    .JPG entries that kept only its low half 0x8100, as Windows deletes; both
#              0x8100 and 0x18100 begin and end as a JPEG does, so every entry's start is one
#              of two that the search finds, and each is written from the first
#       stretch .BIN entries of 4,608 bytes (9 clusters), each beginning at its own cluster
#              from 0x10100 on (kept whole); the second copy of the FAT still holds each
#              one's chain, which goes on from its first cluster to the same 8 clusters
#              0x10000-0x10007, while the first has them all free (the card pulled before the
#              second copy was written): every file is read through its chain there, and
#              each shares its last 4,096 bytes with all the others
#   bench/shared_start.sh make IMAGE ntfs K
#       a sparse NTFS volume (mkntfs -c 4096) of 64 MiB, or 6 KiB a file and 40 MiB more where
#       K is larger (K = 100,000: 626 MiB), with K files of 4 KiB written through ntfs-3g
#       (ntfscp, one process a file, where FUSE is not at hand), then every file's record
#       marked deleted, its run list pointing at the first file's cluster, its own cluster
#       freed in $Bitmap: K deleted records whose runs hold one cluster
#   bench/shared_start.sh run PLENDOR_BENCH IMAGE OUTDIR
#       "plendor-bench recover IMAGE OUTDIR/ours", then "tsk_recover -e IMAGE OUTDIR/tsk",
#       each under /usr/bin/time -v: wall time, peak resident memory, exit status, load
#
# The images are not committed. Making the NTFS volume of 4,000 files takes a few seconds
# through FUSE, minutes through ntfscp; of 100,000 files about 15 s through FUSE.
set -euo pipefail
export MTOOLS_SKIP_CHECK=1 LC_ALL=C.UTF-8
TOP="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export TOP

make_fat() {
    local out=$1 count=$2 mode=$3
    rm -f "$out"
    truncate -s 128M "$out"
    mkfs.fat -F 32 -s 1 -n SHARED "$out" >/dev/null
    # A folder holds at most 65,536 entries: 50,000 a folder.
    local folders=$(( (count + 49999) / 50000 ))
    for i in $(seq 0 $((folders - 1))); do mmd -i "$out" "::/DCIM$i"; done
    python3 - "$out" "$count" "$mode" "$folders" <<'EOF'
import os, struct, sys
sys.path.insert(0, os.path.join(os.environ["TOP"], "tests/fixtures"))
from fxfat import Fat, read_copy, write_copy
img, count, mode, folders = sys.argv[1], int(sys.argv[2]), sys.argv[3], int(sys.argv[4])
if mode not in ("whole", "low", "stretch"):
    sys.exit("mode: whole, low or stretch")
fat = Fat(img)
per = fat.csize // 32
low, whole = 0x8100, 0x18100
size = fat.csize
# stretch: where the shared clusters lie, how many, and where the entries' own clusters begin.
stretch, shared, own = 0x10000, 8, 0x10100
if mode == "stretch":
    size = (1 + shared) * fat.csize
    if own + count > fat.clusters + 1:
        sys.exit("the card holds no %d clusters from 0x%x" % (count, own))
# Each folder's chain grows over free clusters after the last one in use.
at = (len(fat.fat[:(fat.clusters + 2) * 4].rstrip(b"\0")) + 3) // 4
chains, shares = [], []
for i in range(folders):
    share = count // folders + (i < count % folders)
    need = (share + 2 + per - 1) // per
    chains.append([fat.find("DCIM%d" % i)["first"]] + list(range(at, at + need - 1)))
    shares.append(share)
    at += need - 1
if at >= (stretch if mode == "stretch" else low):
    sys.exit("the folders reach the shared start")


def photo(note):
    # One cluster that begins and ends as a JPEG does.
    body = b"\xff\xd8\xff\xfe" + struct.pack(">H", len(note) + 2) + note
    return body + bytes(size - len(body) - 2) + b"\xff\xd9"


ext, first = (b"JPG", low) if mode == "low" else (b"BIN", whole)


def entry(n):
    start = own + n if mode == "stretch" else first
    # Each entry its own minute of 2024: which was written last differs for each pair.
    minutes = n % (60 * 24 * 28)
    day, hour, minute = 1 + minutes // (60 * 24), minutes // 60 % 24, minutes % 60
    stamp = struct.pack("<HH", (hour << 11) | (minute << 5), ((2024 - 1980) << 9) | (1 << 5) | day)
    return (b"\xe5" + b"%07d" % n + ext + bytes([0x20, 0, 0]) + stamp + stamp[2:]
            + struct.pack("<H", start >> 16) + stamp + struct.pack("<HI", start & 0xFFFF, size))


with open(img, "r+b") as f:
    n = 0
    for chain, share in zip(chains, shares):
        for copy in range(fat.nfats):
            base = (fat.reserved + copy * fat.fatsz) * fat.bps
            for a, b in zip(chain, chain[1:] + [0x0FFFFFFF]):
                f.seek(base + 4 * a)
                f.write(struct.pack("<I", b))
        folder = bytearray(fat.csize * len(chain))
        f.seek(fat.coff(chain[0]))
        folder[:64] = f.read(64)  # "." and ".."
        for k in range(share):
            folder[64 + 32 * k:96 + 32 * k] = entry(n)
            n += 1
        for i, c in enumerate(chain):
            f.seek(fat.coff(c))
            f.write(folder[i * fat.csize:(i + 1) * fat.csize])
    if mode == "whole":
        f.seek(fat.coff(whole))
        f.write((b"the shared start\n" * 40)[:size])
    elif mode == "stretch":
        # Each file's own first cluster, then the stretch; the chains in the second copy only.
        for k in range(count):
            f.seek(fat.coff(own + k))
            f.write((b"file %07d\n" % k * 47)[:fat.csize])
        for c in range(stretch, stretch + shared):
            f.seek(fat.coff(c))
            f.write((b"the shared stretch\n" * 27)[:fat.csize])
        f.flush()
        table = bytearray(read_copy(img, 1))
        for k in range(count):
            struct.pack_into("<I", table, 4 * (own + k), stretch)
        for c in range(stretch, stretch + shared):
            struct.pack_into("<I", table, 4 * c, c + 1 if c + 1 < stretch + shared else 0x0FFFFFFF)
        write_copy(img, 1, bytes(table))
    else:
        for c in (low, whole):
            f.seek(fat.coff(c))
            f.write(photo(b"start 0x%x" % c))
if mode == "stretch":
    print("%d deleted entries from 0x%x whose chains in the second copy end in 0x%x-0x%x, in %d folders"
          % (count, own, stretch, stretch + shared - 1, folders), file=sys.stderr)
else:
    print("%d deleted entries at 0x%x (%s) in %d folders" % (count, first, mode, folders), file=sys.stderr)
EOF
}

make_ntfs() {
    local out=$1 count=$2
    rm -f "$out"
    # A file's cluster and its record, and room for the MFT's growth and the system files.
    local mib=$(( (count * 6 + 1023) / 1024 + 40 ))
    (( mib < 64 )) && mib=64
    truncate -s "${mib}M" "$out"
    mkntfs -F -f -q -s 512 -c 4096 -L SHARED "$out" >/dev/null 2>&1
    local work mnt
    work=$(mktemp -d)
    mnt="$work/mnt"
    mkdir "$mnt"
    if ntfs-3g "$out" "$mnt" 2>/dev/null; then
        python3 - "$mnt" "$count" <<'EOF'
import os, random, sys
mnt, count = sys.argv[1], int(sys.argv[2])
rnd = random.Random(81)
for n in range(count):
    with open(os.path.join(mnt, "F%06d.BIN" % n), "wb") as f:
        f.write(rnd.randbytes(4096))
EOF
        umount "$mnt"
    else
        python3 -c "import random; open('$work/one.bin', 'wb').write(random.Random(81).randbytes(4096))"
        for n in $(seq 0 $((count - 1))); do
            ntfscp "$out" "$work/one.bin" "$(printf 'F%06d.BIN' "$n")" >/dev/null
        done
    fi
    rm -rf "$work"
    python3 - "$out" "$count" <<'EOF'
import os, struct, sys
sys.path.insert(0, os.path.join(os.environ["TOP"], "tests/fixtures"))
from ntfsrecords import Volume, decode_runs, fix, unfix
img, count = sys.argv[1], int(sys.argv[2])
vol = Volume(img)
# The MFT grew with the files: its records are found through its own runs.
mft0 = vol.record(0)
data = vol.data_attribute(mft0)
extents = decode_runs(mft0, data + struct.unpack_from("<H", mft0, data + 32)[0])
per = vol.csize // vol.rsize

def offset(n):
    k = n // per
    for lcn, length in extents:
        if k < length:
            return (lcn + k) * vol.csize + n % per * vol.rsize
        k -= length
    raise SystemExit(f"record {n} lies past the MFT")

total = sum(length for _, length in extents) * per
files = []
for n in range(16, total):
    rec = vol.read(offset(n), vol.rsize)
    if rec[:4] != b"FILE":
        continue
    rec = unfix(rec, vol.bps)
    for off, kind in Volume.attributes(rec):
        if kind == 0x30:
            v = off + struct.unpack_from("<H", rec, off + 20)[0]
            name = rec[v + 66:v + 66 + 2 * rec[v + 64]].decode("utf-16-le")
            if name.startswith("F") and name.endswith(".BIN"):
                files.append((n, rec))
            break
if len(files) != count:
    raise SystemExit(f"{len(files)} files found, not {count}")

def run_list(lcn):
    width = next(w for w in range(1, 9) if -(1 << (8 * w - 1)) <= lcn < 1 << (8 * w - 1))
    return bytes([0x01 | width << 4, 1]) + lcn.to_bytes(width, "little", signed=True) + b"\0"

shared = None
for n, rec in files:
    off = vol.data_attribute(rec)
    at = off + struct.unpack_from("<H", rec, off + 32)[0]
    (lcn, length), = decode_runs(rec, at)
    vol.set_clusters(lcn, length, False)
    shared = lcn if shared is None else shared
    runs = run_list(shared)
    if at + len(runs) > off + struct.unpack_from("<I", rec, off + 4)[0]:
        raise SystemExit(f"record {n}: the run list does not fit")
    rec[at:at + len(runs)] = runs
    struct.pack_into("<H", rec, 22, struct.unpack_from("<H", rec, 22)[0] & ~1)
    vol.write(offset(n), bytes(fix(rec, vol.bps)))
    vol.set_record_bit(n, False)
vol.close()
print("%d deleted records whose runs hold cluster %d" % (count, shared), file=sys.stderr)
EOF
}

. "$(dirname "${BASH_SOURCE[0]}")/run_one.sh"

case "${1:-}" in
make)
    case "${3:-}" in
    fat) make_fat "${2:?image}" "${4:?K}" "${5:-whole}" ;;
    ntfs) make_ntfs "${2:?image}" "${4:?K}" ;;
    *) echo "make IMAGE fat|ntfs K [whole|low|stretch]" >&2; exit 2 ;;
    esac
    ;;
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
    echo "usage: $0 make IMAGE fat K [whole|low|stretch] | make IMAGE ntfs K | run PLENDOR_BENCH IMAGE OUTDIR" >&2
    exit 2
    ;;
esac
