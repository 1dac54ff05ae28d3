#!/bin/bash
# The partition search over a large sparse VMware image whose data lie only in its first and
# last GiB: a disk of SIZE (default 2T) without partition table, a FAT32 volume of 1 GiB at
# sector 2048 and another in the disk's last GiB, each filled with one large file.
#
#   bench/sparse_vmdk_search.sh make IMAGE.vmdk [SIZE]   builds the image (qemu-img, mtools)
#   bench/sparse_vmdk_search.sh run PLENDOR_BENCH IMAGE.vmdk
#                                                       runs "plendor-bench analyse" on it (which
#                                                       mounts, searches the whole disk and
#                                                       analyses what it finds) and prints the
#                                                       wall time and the bytes the process read
#   bench/sparse_vmdk_search.sh map IMAGE.vmdk          the data ranges as qemu-img maps them
#
# The image is about 2 GiB on disk whatever SIZE is; it is not committed.
set -euo pipefail

volume_mib=1024
fill_mib=768

make_volume() {  # make_volume FILE LABEL SEED
    rm -f "$1"
    mkfs.fat -F 32 -n "$2" -C "$1" $((volume_mib * 1024)) >/dev/null
    head -c $((fill_mib * 1024 * 1024)) </dev/zero | openssl enc -aes-128-ctr -nosalt -pass "pass:$3" \
        -pbkdf2 2>/dev/null >"$1.fill"
    MTOOLS_SKIP_CHECK=1 mcopy -i "$1" "$1.fill" ::/fill.bin
    rm -f "$1.fill"
}

make_image() {
    local out=$1 size=${2:-2T}
    local work
    work=$(mktemp -d "${TMPDIR:-/tmp}/sparse-vmdk.XXXXXX")
    trap 'rm -rf "$work"' RETURN
    truncate -s "$size" "$work/raw.img"
    local bytes
    bytes=$(stat -c %s "$work/raw.img")
    make_volume "$work/first.img" FIRST first
    make_volume "$work/last.img" LAST last
    dd if="$work/first.img" of="$work/raw.img" bs=1M seek=1 conv=notrunc,sparse status=none
    dd if="$work/last.img" of="$work/raw.img" bs=1M seek=$((bytes / 1048576 - volume_mib)) conv=notrunc,sparse \
        status=none
    rm -f "$out"
    qemu-img convert -f raw -O vmdk -o subformat=monolithicSparse "$work/raw.img" "$out"
    echo "$out: $(qemu-img info "$out" | grep -E 'virtual size|disk size' | tr '\n' ' ')"
}

# Wall time and the bytes the finished process read through system calls (rchar of
# /proc/PID/io, read before the process is reaped).
run_bench() {
    python3 - "$@" <<'EOF'
import os, subprocess, sys, tempfile, time
errors = tempfile.TemporaryFile()
t = time.monotonic()
p = subprocess.Popen(["nice", sys.argv[1], "analyse", sys.argv[2]], stdout=subprocess.PIPE, stderr=errors)
lines = 0
for line in p.stdout:
    lines += 1
os.waitid(os.P_PID, p.pid, os.WEXITED | os.WNOWAIT)
wall = time.monotonic() - t
io = dict(l.split(": ") for l in open(f"/proc/{p.pid}/io").read().splitlines())
p.wait()
errors.seek(0)
sys.stdout.write(errors.read().decode(errors="replace"))
print(f"{lines} entries listed; wall {wall:.2f} s; read {int(io['rchar']) / 2**20:.1f} MiB "
      f"in {io['syscr']} read calls; exit {p.returncode}")
EOF
}

case ${1:-} in
make) make_image "${2:?image}" "${3:-2T}" ;;
run) run_bench "${2:?plendor-bench}" "${3:?image}" ;;
map) qemu-img map --output=human "${2:?image}" ;;
*) sed -n '2,15p' "$0" >&2; exit 2 ;;
esac
