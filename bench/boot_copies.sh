#!/bin/bash
# The lost-partition search on a disk that holds many copies of one boot sector: a 96 MiB
# disk with an empty partition table, a 40 MiB FAT32 volume at sector 2048 (made by
# mkfs.fat, filled by mtools) whose boot sector is zeroed so that only its backup at sector
# 2054 is left, and COUNT copies of the original boot sector after the volume, 8 sectors
# apart, each naming a volume that starts six sectors before itself (its hidden-sectors
# field; the backup field says 6), as stray backups would.
#
#   bench/boot_copies.sh make IMAGE COUNT          builds the image
#   bench/boot_copies.sh run PLENDOR_BENCH IMAGE   "plendor-bench analyse IMAGE" under
#                                                  /usr/bin/time -v: the entries listed, wall
#                                                  time, peak resident memory, the load
#
# The images are not committed (96 MiB each, sparse).
set -euo pipefail

disk_sectors=196608      # 96 MiB
volume_start=2048
volume_kib=40960         # 40 MiB
copies_start=86016       # 42 MiB, after the volume
copies_step=8

make_image() {
    local out=$1 count=$2
    if ((count * copies_step + copies_start > disk_sectors)); then
        echo "at most $(((disk_sectors - copies_start) / copies_step)) copies fit" >&2
        exit 2
    fi
    local work
    work=$(mktemp -d "${TMPDIR:-/tmp}/boot-copies.XXXXXX")
    trap 'rm -rf "$work"' RETURN
    mkfs.fat -F 32 -h $volume_start -n COPIES -C "$work/vol.img" $volume_kib >/dev/null
    export MTOOLS_SKIP_CHECK=1
    local d f
    for d in 1 2 3 4; do
        mmd -i "$work/vol.img" "::/dir$d"
        for f in 1 2 3 4 5; do
            printf 'file %s of folder %s\n%.0s' "$f" "$d" $(seq 1 200) >"$work/f.txt"
            mcopy -i "$work/vol.img" "$work/f.txt" "::/dir$d/file$f.txt"
        done
    done
    mdel -i "$work/vol.img" ::/dir2/file3.txt
    rm -f "$out"
    truncate -s $((disk_sectors * 512)) "$out"
    echo 'label: dos' | sfdisk -q "$out"
    dd if="$work/vol.img" of="$out" bs=512 seek=$volume_start conv=notrunc,sparse status=none
    dd if="$work/vol.img" of="$work/boot.bin" bs=512 count=1 status=none
    python3 - "$out" "$work/boot.bin" "$count" <<EOF
import struct, sys
image, boot, count = sys.argv[1], open(sys.argv[2], 'rb').read(), int(sys.argv[3])
with open(image, 'r+b') as f:
    f.seek($volume_start * 512)
    f.write(bytes(512))                      # the volume's own boot sector is gone
    for k in range(count):
        at = $copies_start + k * $copies_step
        copy = bytearray(boot)
        struct.pack_into('<I', copy, 28, at - 6)  # "my volume starts six sectors before me"
        f.seek(at * 512)
        f.write(copy)
EOF
    echo "$out: $count copies"
}

run_bench() {
    local bench=$1 image=$2 out
    out=$(mktemp)
    echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
    /usr/bin/time -v "$bench" analyse "$image" >"$out.list" 2>"$out"
    echo "$(wc -l <"$out.list") entries listed"
    grep -E 'analysed|Elapsed \(wall|Maximum resident' "$out"
    echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
    rm -f "$out" "$out.list"
}

case ${1:-} in
make) make_image "${2:?image}" "${3:?count}" ;;
run) run_bench "${2:?plendor-bench}" "${3:?image}" ;;
*) sed -n '2,14p' "$0" >&2; exit 2 ;;
esac
