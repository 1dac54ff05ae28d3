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
#   bench/many_folders.sh run PLENDOR_BENCH IMG OUTDIR
#       "plendor-bench analyse IMG" and "plendor-bench save IMG OUTDIR/save" under
#       /usr/bin/time -v (wall time, peak resident memory, exit status), with the load
#
# The images are sparse and not committed; making the card of 3,000 folders takes about a
# minute, of 12,000 about five.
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

run_one() {
    local what=$1
    shift
    local log
    log=$(mktemp)
    echo "== $what (load $(cut -d' ' -f1 /proc/loadavg))"
    /usr/bin/time -v -o "$log" "$@" >/dev/null 2>&1 || true
    grep -E 'Elapsed|Maximum resident|Exit status' "$log"
    rm -f "$log"
}

case "${1:-}" in
make) make_card "${2:?image}" "${3:-3000}" "${4:-6}" ;;
break) break_card "${2:?image}" "${3:?out}" "${4:-300}" ;;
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
    echo "usage: $0 make IMG [FOLDERS] [FILES] | break IMG OUT [BROKEN] | run PLENDOR_BENCH IMG OUTDIR" >&2
    exit 2
    ;;
esac
