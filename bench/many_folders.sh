#!/usr/bin/env bash
# A FAT32 card of thousands of small folders, for timing the folder walk where its cost per
# folder (not per file) decides: the analysis and the save of every file.
#
#   bench/many_folders.sh make IMG [FOLDERS] [FILES]
#       a sparse card of 128 MiB, or 16 KiB a folder and 64 MiB more where FOLDERS is larger
#       (mkfs.fat -F 32 -s 1: 512-byte clusters), FOLDERS (3000) folders in 30 albums, each of
#       FILES (6) text files of 1 to 3 KiB with long names, so that each folder's listing takes
#       two clusters; copied by mcopy -s, then the last file of every other folder deleted
#       (mdel) and every tenth folder with its files (mdeltree)
#   bench/many_folders.sh break IMG OUT [BROKEN]
#       copies IMG to OUT (sparse) and breaks the chain of BROKEN (300) live folders without a
#       deleted file, spread over the card, after their first cluster: its entry freed in both
#       copies of the FAT, so that the walk reads each such listing on past the break, over its
#       files' clusters (held by their chains) into its second cluster
#   bench/many_folders.sh readon IMG [FOLDERS] [forward|reverse] [broken|whole]
#       a sparse card of 128 MiB, or 24 KiB a folder and 64 MiB more where FOLDERS is larger,
#       (FAT32, 512-byte clusters) written by hand: FOLDERS (1000) folders in albums of 100,
#       each of 9 text files of 1 to 3 KiB whose long names take four parts, so that each
#       listing fills three clusters, which lie in a row, its files' data after them, nothing
#       else between; the short names are a PC's (NOTE0O~1.TXT ... in every folder). The
#       folders lie on the card in the order their albums list them (forward) or in the
#       reverse order; checked by fsck.fat -n, then (broken) the three entries of every
#       folder's listing freed in both copies of the FAT, so that each listing is read on from
#       its first cluster over two clusters that nothing names
#   bench/many_folders.sh check OUTDIR
#       counts the files of a read-on card that a save into OUTDIR wrote at their own path with
#       their own bytes, and those written elsewhere or with other bytes
#   bench/many_folders.sh run PLENDOR_BENCH IMG OUTDIR
#       "plendor-bench analyse IMG" and "plendor-bench save IMG OUTDIR/save" under
#       /usr/bin/time -v (wall time, peak resident memory, exit status), with the load, the
#       save's count of files and folders read in part, and the files it wrote
#
# The images are sparse and not committed; making the card of 3,000 folders takes about a
# minute, of 12,000 about five; the read-on card of 10,000 folders about a minute.
set -euo pipefail
export MTOOLS_SKIP_CHECK=1 LC_ALL=C.UTF-8
TOP="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export TOP

make_card() {
    local out=$1 folders=${2:-3000} files=${3:-6}
    local work
    work=$(mktemp -d)
    trap 'rm -rf "$work"' RETURN
    python3 - "$work/tree" "$folders" "$files" <<'PY'
import os, random, sys
root, folders, files = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
rnd = random.Random(3000)
for d in range(folders):
    folder = os.path.join(root, "Album %02d" % (d % 30), "Event %04d of the year" % d)
    os.makedirs(folder)
    for f in range(files):
        with open(os.path.join(folder, "note %d of event %04d.txt" % (f, d)), "w") as h:
            h.write(("event %d, note %d\n" % (d, f)) * rnd.randint(60, 180))
PY
    rm -f "$out"
    local mib=$(( 64 + folders * 16 / 1024 ))
    truncate -s "$(( mib > 128 ? mib : 128 ))M" "$out"
    mkfs.fat -F 32 -s 1 -n FOLDERS "$out" >/dev/null
    mcopy -s -Q -i "$out" "$work/tree/"* ::/
    for d in $(seq 0 $((folders - 1))); do
        local event
        event="::/Album $(printf %02d $((d % 30)))/Event $(printf %04d "$d") of the year"
        if (( d % 10 == 9 )); then
            echo "deltree $event"
        elif (( d % 2 == 0 )); then
            echo "del $event/note $((files - 1)) of event $(printf %04d "$d").txt"
        fi
    done > "$work/gone"
    sed -n 's/^del //p' "$work/gone" | xargs -d '\n' mdel -i "$out"
    sed -n 's/^deltree //p' "$work/gone" | xargs -d '\n' mdeltree -i "$out"
    echo "$out: $(fls -r -p "$out" | wc -l) entries listed by fls"
}

break_card() {
    local in=$1 out=$2 broken=${3:-300}
    cp --sparse=always "$in" "$out"
    python3 - "$out" "$broken" <<'PY'
import os, struct, sys
sys.path.insert(0, os.path.join(os.environ["TOP"], "tests/fixtures"))
from fxfat import Fat
img, broken = sys.argv[1], int(sys.argv[2])
fat = Fat(img)
# The live folders of two clusters or more without a deleted entry (a deleted file's free
# clusters lie before the listing's second cluster and would end its read-on), in the order
# the albums list them.
chains = []
for album in fat.entries(fat.root_cluster, False):
    if not album["attr"] & 0x10 or album["del"] or album["short"].startswith("."):
        continue
    for e in fat.entries(album["first"], False):
        if e["attr"] & 0x10 and not e["del"] and not e["short"].startswith("."):
            chain = fat.chain(e["first"])
            if len(chain) >= 2 and not any(x["del"] for x in fat.entries(e["first"], False)):
                chains.append(chain)
if broken > len(chains):
    sys.exit("the card has %d such folders" % len(chains))
step = len(chains) / broken
with open(img, "r+b") as f:
    for k in range(broken):
        chain = chains[int(k * step)]
        for copy in range(fat.nfats):
            f.seek((fat.reserved + copy * fat.fatsz) * fat.bps + 4 * chain[0])
            f.write(struct.pack("<I", 0))
print("%s: %d of %d folders broken after their first cluster" % (img, broken, len(chains)))
PY
}

readon_card() {
    local out=$1 folders=${2:-1000} order=${3:-forward} state=${4:-broken}
    case "$order" in forward|reverse) ;; *) echo "order: forward or reverse" >&2; return 2 ;; esac
    case "$state" in broken|whole) ;; *) echo "state: broken or whole" >&2; return 2 ;; esac
    rm -f "$out"
    local mib=$(( 64 + folders * 24 / 1024 ))
    truncate -s "$(( mib > 128 ? mib : 128 ))M" "$out"
    mkfs.fat -F 32 -s 1 -n READON "$out" >/dev/null
    python3 - "$out" "$folders" "$order" <<'PY'
import os, random, struct, sys
sys.path.insert(0, os.path.join(os.environ["TOP"], "tests/fixtures"))
from fxfat import Fat
img, folders, order = sys.argv[1], int(sys.argv[2]), sys.argv[3]
fat = Fat(img)
assert fat.kind == 32 and fat.csize == 512, "a FAT32 card of 512-byte clusters"
cs, EOC = fat.csize, 0x0FFFFFFF
DATE, TIME = ((2024 - 1980) << 9) | (5 << 5) | 17, (10 << 11) | (30 << 5)
PER_ALBUM = 100

def short_name(base, ext):
    return (base.ljust(8) + ext.ljust(3)).encode("ascii")

def checksum(name11):
    s = 0
    for c in name11:
        s = (((s & 1) << 7) + (s >> 1) + c) & 0xFF
    return s

def short_entry(name11, attr, first, size):
    return struct.pack("<11sBBBHHHHHHHI", name11, attr, 0, 0, TIME, DATE, DATE, first >> 16, TIME, DATE,
                       first & 0xFFFF, size)

def named(longname, name11, attr, first, size):
    """The long-name parts (the last part first, as on disk) and the short entry."""
    units = longname.encode("utf-16-le")
    n = len(longname)
    slots = (n + 12) // 13 if n % 13 == 0 else (n + 1 + 12) // 13
    units += b"\0\0" if n % 13 else b""
    units = units.ljust(slots * 26, b"\xff")
    out, sum_ = [], checksum(name11)
    for k in range(slots, 0, -1):
        part = units[(k - 1) * 26:k * 26]
        seq = k | (0x40 if k == slots else 0)
        out.append(bytes([seq]) + part[0:10] + bytes([0x0F, 0, sum_]) + part[10:22] + b"\0\0" + part[22:26])
    out.append(short_entry(name11, attr, first, size))
    return out

def dots(self_, parent):
    return [short_entry(b".          ", 0x10, self_, 0), short_entry(b"..         ", 0x10, parent, 0)]

def clusters_of(entries):
    data = b"".join(entries)
    return (data + b"\0" * (-len(data) % cs)) or b"\0" * cs

# Each folder: "Album AA/Event DDDDD of the year" with 9 text files of 1 to 3 KiB whose long
# names take four parts, so that its listing (".", ".." and 9 x 5 entries) fills 47 of the 48
# entries of three clusters; the short names are a PC's (NOTE0F~1.TXT ... in every folder).
rnd = random.Random(1000)
albums = (folders + PER_ALBUM - 1) // PER_ALBUM
files = []
for d in range(folders):
    names = []
    for k in range(9):
        longname = "note %d of event %05d from the album, kept.txt" % (k, d)
        assert 40 <= len(longname) <= 52
        body = ("event %d, note %d\n" % (d, k)).encode() * rnd.randint(60, 180)
        names.append((longname, short_name("NOTE%dO~1" % k, "TXT"), body))
    files.append(names)

# Where everything lies: the root at its cluster, the albums' listings after it, then each
# folder's three listing clusters in a row followed by its files' data, the folders in the
# order their albums list them (forward) or that order reversed on the card.
root_entries = 1 + 2 * albums  # the label, then the albums
nxt = fat.root_cluster + (root_entries * 32 + cs - 1) // cs
album_entries = lambda a: 2 + 3 * len(range(a * PER_ALBUM, min(folders, (a + 1) * PER_ALBUM)))
album_first = []
for a in range(albums):
    album_first.append(nxt)
    nxt += (album_entries(a) * 32 + cs - 1) // cs
layout = list(range(folders)) if order == "forward" else list(range(folders - 1, -1, -1))
folder_first, file_first = {}, {}
for d in layout:
    folder_first[d] = nxt
    nxt += 3
    for k, (_, _, body) in enumerate(files[d]):
        file_first[d, k] = nxt
        nxt += (len(body) + cs - 1) // cs
assert nxt <= fat.clusters + 2, "the card is too small"

table = bytearray(fat.read(fat.reserved * fat.bps, fat.fatsz * fat.bps))
def chain(first, count):
    for c in range(first, first + count):
        struct.pack_into("<I", table, 4 * c, c + 1 if c + 1 < first + count else EOC)

with open(img, "r+b") as f:
    def put(first, data):
        f.seek(fat.coff(first))
        f.write(data)
    root = [short_entry(b"READON     ", 0x08, 0, 0)]
    for a in range(albums):
        root += named("Album %02d" % a, short_name("ALBUM%02d" % a, ""), 0x10, album_first[a], 0)
    assert len(root) == root_entries
    root_bytes = clusters_of(root)
    put(fat.root_cluster, root_bytes)
    chain(fat.root_cluster, len(root_bytes) // cs)
    for a in range(albums):
        ents = dots(album_first[a], 0)
        for d in range(a * PER_ALBUM, min(folders, (a + 1) * PER_ALBUM)):
            ents += named("Event %05d of the year" % d, short_name("EV%05d" % d, ""), 0x10, folder_first[d], 0)
        data = clusters_of(ents)
        put(album_first[a], data)
        chain(album_first[a], len(data) // cs)
    for d in layout:
        ents = dots(folder_first[d], album_first[d // PER_ALBUM])
        for k, (longname, name11, body) in enumerate(files[d]):
            ents += named(longname, name11, 0x20, file_first[d, k], len(body))
        listing = clusters_of(ents)
        assert len(listing) == 3 * cs and len(ents) == 47
        chain(folder_first[d], 3)
        run = bytearray(listing)
        for k, (_, _, body) in enumerate(files[d]):
            run += body + b"\0" * (-len(body) % cs)
            chain(file_first[d, k], (len(body) + cs - 1) // cs)
        put(folder_first[d], bytes(run))
    for copy in range(fat.nfats):
        f.seek((fat.reserved + copy * fat.fatsz) * fat.bps)
        f.write(table)
    # FSInfo: the free clusters and the next free one.
    f.seek(fat.bps)
    fsinfo = bytearray(f.read(fat.bps))
    if fsinfo[0:4] == b"RRaA":
        struct.pack_into("<II", fsinfo, 488, fat.clusters + 2 - nxt, nxt)
        f.seek(fat.bps)
        f.write(fsinfo)
with open(img + ".folders", "w") as h:
    for d in range(folders):
        h.write("%d\n" % folder_first[d])
print("%s: %d folders of 9 files in %d albums, %s on the card; clusters 2 to %d used" % (img, folders, albums, order, nxt - 1))
PY
    fsck.fat -n "$out" >/dev/null 2>&1 && echo "$out: fsck.fat -n finds nothing wrong" \
        || { echo "$out: fsck.fat -n complains of the whole card" >&2; return 1; }
    if [ "$state" = broken ]; then
        python3 - "$out" <<'PY'
import os, struct, sys
sys.path.insert(0, os.path.join(os.environ["TOP"], "tests/fixtures"))
from fxfat import Fat
img = sys.argv[1]
fat = Fat(img)
firsts = [int(x) for x in open(img + ".folders")]
with open(img, "r+b") as f:
    for copy in range(fat.nfats):
        base = (fat.reserved + copy * fat.fatsz) * fat.bps
        for first in firsts:
            f.seek(base + 4 * first)
            f.write(b"\0" * 12)
print("%s: the chain of each of the %d folders freed in both copies" % (img, len(firsts)))
PY
    fi
    rm -f "$out.folders"
}

run_one() {
    local what=$1
    shift
    local log said
    log=$(mktemp)
    said=$(mktemp)
    echo "== $what (load $(cut -d' ' -f1 /proc/loadavg))"
    /usr/bin/time -v -o "$log" "$@" >/dev/null 2>"$said" || true
    grep -E '^(saved|recovered) ' "$said" || true
    grep -E 'Elapsed|Maximum resident|Exit status' "$log"
    rm -f "$log" "$said"
}

# Counts the files of a read-on card that a save wrote at their own path with their own
# bytes ("note K of event D ..." under "Event D of the year", its text "event D, note K"
# repeated) and those it wrote anywhere else or with other bytes.
readon_check() {
    python3 - "$1" <<'PY'
import os, re, sys
name = re.compile(r"note (\d) of event (\d{5}) from the album, kept\.txt$")
right = wrong = 0
for folder, _, files in os.walk(sys.argv[1]):
    for f in files:
        m = name.match(f)
        line = ("event %d, note %d\n" % (int(m.group(2)), int(m.group(1)))).encode() if m else None
        with open(os.path.join(folder, f), "rb") as h:
            data = h.read()
        ok = (m and os.path.basename(folder) == "Event %s of the year" % m.group(2)
              and len(data) % len(line) == 0 and data == line * (len(data) // len(line)))
        right += bool(ok)
        wrong += not ok
print("%d written at their own path with their own bytes, %d elsewhere or with other bytes" % (right, wrong))
PY
}

case "${1:-}" in
make) make_card "${2:?image}" "${3:-3000}" "${4:-6}" ;;
break) break_card "${2:?image}" "${3:?out}" "${4:-300}" ;;
readon) readon_card "${2:?image}" "${3:-1000}" "${4:-forward}" "${5:-broken}" ;;
check) readon_check "${2:?output folder}" ;;
run)
    bench=${2:?plendor-bench}
    image=${3:?image}
    outdir=${4:?outdir}
    rm -rf "$outdir/save"
    mkdir -p "$outdir/save"
    cat "$image" >/dev/null
    run_one "plendor-bench analyse" "$bench" analyse "$image"
    run_one "plendor-bench save" "$bench" save "$image" "$outdir/save"
    echo "files written: $(find "$outdir/save" -type f | wc -l)"
    ;;
*)
    echo "usage: $0 make IMG [FOLDERS] [FILES] | break IMG OUT [BROKEN] | readon IMG [FOLDERS] [forward|reverse] [broken|whole] | check OUTDIR | run PLENDOR_BENCH IMG OUTDIR" >&2
    exit 2
    ;;
esac
