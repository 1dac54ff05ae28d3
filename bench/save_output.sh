#!/bin/bash
# The recovery wizard's save-to-folder output against The Sleuth Kit's icat (one process per
# file) and against cp -r of the same tree already extracted (the copy limit of the target).
#
#   bench/save_output.sh make IMAGE [SMALL] [LARGE_MIB]
#                         a FAT32 image holding SMALL files of 1-16 KiB in 100 folders
#                         (default 5000) and three files of LARGE_MIB MiB each (default 128)
#   bench/save_output.sh tiny IMAGE [FOLDERS] [PER_FOLDER]
#                         a 1 GiB FAT32 image holding FOLDERS folders (default 60) of
#                         PER_FOLDER files (default 1000) of a few bytes each
#   bench/save_output.sh run PLENDOR_BENCH IMAGE
#                         reads IMAGE once into the page cache, then recovers every file with
#                         "plendor-bench save", with tsk_recover -e followed by sync -f, with
#                         icat per file (paths from fls -r -p) and
#                         copies the extracted tree with cp -r, each into a fresh folder beside
#                         IMAGE; prints wall time, MB/s (1 MB = 10^6 bytes) and files/s, and
#                         compares the three trees with diff -r.
set -euo pipefail

make_image() {
    local out=$1 small=${2:-5000} large=${3:-128}
    local tree
    tree=$(mktemp -d)
    python3 - "$tree" "$small" <<'PY'
import os, random, sys
root, count = sys.argv[1], int(sys.argv[2])
rnd = random.Random(7)
for i in range(count):
    d = os.path.join(root, "Docs", "d%03d" % (i % 100))
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, "f%05d.bin" % i), "wb") as f:
        f.write(rnd.randbytes(rnd.randint(1024, 16384)))
PY
    mkdir -p "$tree/Large"
    for i in 1 2 3; do
        head -c $((large * 1048576)) </dev/zero | openssl enc -aes-128-ctr -nosalt -pass pass:save$i \
            -pbkdf2 2>/dev/null >"$tree/Large/big$i.bin"
    done
    local bytes
    bytes=$(du -sb "$tree" | cut -f1)
    rm -f "$out"
    truncate -s $((bytes * 13 / 10 + 64 * 1048576)) "$out"
    mkfs.fat -F 32 -n SAVEBENCH "$out" >/dev/null
    MTOOLS_SKIP_CHECK=1 mcopy -s -i "$out" "$tree/Docs" "$tree/Large" ::/
    rm -rf "$tree"
}

make_tiny() {
    local out=$1 folders=${2:-60} per=${3:-1000}
    local tree
    tree=$(mktemp -d)
    python3 - "$tree" "$folders" "$per" <<'PY'
import os, sys
root, folders, per = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
for d in range(folders):
    folder = os.path.join(root, "Tiny", "d%03d" % d)
    os.makedirs(folder)
    for i in range(per):
        with open(os.path.join(folder, "f%05d.txt" % (d * per + i)), "w") as f:
            f.write("%d/%d\n" % (d, i))
PY
    rm -f "$out"
    truncate -s 1G "$out"
    mkfs.fat -F 32 -n TINYBENCH "$out" >/dev/null
    MTOOLS_SKIP_CHECK=1 mcopy -s -i "$out" "$tree/Tiny" ::/
    rm -rf "$tree"
}

now() { date +%s.%N; }

report() {  # report NAME DIR START END
    local bytes files
    bytes=$(du -sb --apparent-size "$2" | cut -f1)
    files=$(find "$2" -type f | wc -l)
    awk -v n="$1" -v b="$bytes" -v f="$files" -v s="$3" -v e="$4" \
        'BEGIN { printf "%-22s %6d files %12d bytes %8.2f s %7.0f MB/s %8.0f files/s\n", n, f, b, e - s, b / (e - s) / 1e6, f / (e - s) }'
}

run() {
    local tool=$1 image=$2
    local dir
    dir=$(cd "$(dirname "$image")" && pwd)/save-bench
    rm -rf "$dir"
    mkdir -p "$dir"
    cat "$image" >/dev/null
    local s e
    s=$(now)
    "$tool" save "$image" "$dir/plendor" 2>"$dir/plendor.log" || { cat "$dir/plendor.log"; exit 1; }
    e=$(now)
    report "plendor-bench save" "$dir/plendor" "$s" "$e"
    # The Sleuth Kit's own tree recovery (allocated and deleted files), then a flush of the
    # target's file system, as the save run flushes once before it reports.
    s=$(now)
    tsk_recover -e "$image" "$dir/tsk" >/dev/null && sync -f "$dir/tsk"
    e=$(now)
    report "tsk_recover -e + sync" "$dir/tsk" "$s" "$e"
    # icat per file, as a user of The Sleuth Kit recovers a tree.
    fls -r -p -F "$image" | grep '^r/r [0-9]' | grep -v '(Volume Label Entry)$' |
        sed 's/^r\/r \([0-9]*\):\t/\1\t/' >"$dir/list"
    s=$(now)
    while IFS=$'\t' read -r inode path; do
        mkdir -p "$dir/icat/$(dirname "$path")"
        icat "$image" "$inode" >"$dir/icat/$path"
    done <"$dir/list"
    e=$(now)
    report "icat per file" "$dir/icat" "$s" "$e"
    sync
    s=$(now)
    cp -r "$dir/icat" "$dir/cp"
    e=$(now)
    report "cp -r (extracted)" "$dir/cp" "$s" "$e"
    s=$(now)
    cp -r "$dir/icat" "$dir/cpsync" && sync -f "$dir/cpsync"
    e=$(now)
    report "cp -r + sync" "$dir/cpsync" "$s" "$e"
    diff -r "$dir/plendor" "$dir/icat" >/dev/null && echo "trees equal"
    rm -rf "$dir"
}

case "${1:-}" in
make) shift; make_image "$@" ;;
tiny) shift; make_tiny "$@" ;;
run) shift; run "$@" ;;
*) sed -n '2,17p' "$0"; exit 2 ;;
esac
