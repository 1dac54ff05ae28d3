#!/usr/bin/env bash
# Many files whose names meet once repaired, through the outputs that number them: save, ISO
# image and FTP upload of one folder of N files whose names all repair to one name.
#
#   bench/name_clash.sh make IMAGE N      a 64 MiB FAT32 volume (mkfs.vfat, mtools) with the
#                                         folder Clash of N files "DDDD clash name.txt", each
#                                         digit then changed in the long-name slot to one of
#                                         : * ? " < > | \, U+0001 or "_", so that every name repairs
#                                         to "____ clash name.txt" (one of them is that name)
#   bench/name_clash.sh run PLENDOR_BENCH IMAGE [RUNS]
#                                         save, iso and upload of IMAGE by PLENDOR_BENCH, each
#                                         RUNS times (default 3) after one not counted, every
#                                         output new; prints each run's wall time and checks
#                                         that every file came out
#
# Each found file's name is repaired and numbered by the outputs' one road (uOutputNames):
# before the numbering remembered where it stood, the k-th file of one name tried k numbers.
set -euo pipefail
export MTOOLS_SKIP_CHECK=1 LC_ALL=C.UTF-8

make() {
    local image=$1 n=$2 src
    src=$(mktemp -d)
    trap 'rm -rf "$src"' RETURN
    local digits=${#n}
    [ "$n" -le $((10 ** (digits - 1))) ] && digits=$((digits - 1))
    for ((i = 0; i < n; i++)); do
        printf '%d\n' "$i" >"$src/$(printf "%0${digits}d" "$i") clash name.txt"
    done
    rm -f "$image"
    truncate -s 64M "$image"
    mkfs.vfat -F 32 -s 1 -n CLASH "$image" >/dev/null
    mmd -i "$image" ::/Clash
    # Names that differ in their first characters: mtools gives each a short name of its own
    # without searching for a free "~n".
    mcopy -i "$image" "$src"/* ::/Clash/
    /usr/bin/python3 - "$image" "$digits" <<'PY'
import struct, sys
path, digits = sys.argv[1], int(sys.argv[2])
refused = ':*?"<>|\\\x01_'  # digit d becomes refused[d] (8: a control character); 9 becomes "_"
img = bytearray(open(path, 'rb').read())
bps, spc, reserved, nfats = struct.unpack_from('<HBHB', img, 11)
fatsz, root = struct.unpack_from('<I', img, 36)[0], struct.unpack_from('<I', img, 44)[0]
first = (reserved + nfats * fatsz) * bps
csize = bps * spc
fat = lambda c: struct.unpack_from('<I', img, reserved * bps + 4 * c)[0] & 0x0FFFFFFF
def chain(c):
    while 2 <= c < 0x0FFFFFF8:
        yield first + (c - 2) * csize
        c = fat(c)
entries = lambda c: [e for at in chain(c) for e in range(at, at + csize, 32)]
def find(c, name):
    for e in entries(c):
        if img[e] == 0:
            return None
        if img[e + 11] & 0x10 and img[e + 11] != 0x0F and img[e:e + 11].decode('ascii', 'replace').rstrip() == name:
            return struct.unpack_from('<H', img, e + 20)[0] << 16 | struct.unpack_from('<H', img, e + 26)[0]
patched = 0
listing = entries(find(root, 'CLASH'))
for prev, e in zip(listing, listing[1:]):
    # The slot just before a short entry holds the first 13 characters of its long name.
    if img[e] in (0, 0xE5) or img[e + 11] == 0x0F or img[prev + 11] != 0x0F:
        continue
    text = bytes(img[prev + 1:prev + 11]).decode('utf-16-le')
    if not text[:digits].isdigit():
        continue
    for k in range(digits):
        img[prev + 1 + 2 * k:prev + 3 + 2 * k] = refused[int(text[k])].encode('utf-16-le')
    patched += 1
open(path, 'wb').write(img)
print(f'{patched} names patched', file=sys.stderr)
PY
}

now() { date +%s.%N; }

run() {
    local tool=$1 image=$2 runs=${3:-3}
    local work files
    work=$(mktemp -d "$(dirname "$image")/clash-run.XXXXXX")
    local home=$work/home fifo=$work/stdin
    mkdir -p "$home"
    mkfifo "$fifo"
    /usr/bin/python3 "$(dirname "$0")/../tests/recovery/ftp/ftpserver.py" plain "$home" <"$fifo" >"$work/port" &
    local server=$!
    exec 9>"$fifo"
    trap 'exec 9>&-; wait '"$server"' 2>/dev/null; rm -rf '"$work" EXIT
    for _ in $(seq 1 50); do grep -q PORT "$work/port" 2>/dev/null && break; sleep 0.1; done
    local port
    port=$(awk '/PORT/ { print $2 }' "$work/port")
    files=$(fls -r -p "$image" | grep -c '^r/r .*Clash/')
    cat "$image" >/dev/null
    for out in save iso upload; do
        for ((r = 0; r <= runs; r++)); do
            local s e got
            rm -rf "$work/out" "$work/x.iso" "${home:?}"/*
            s=$(now)
            case $out in
            save) "$tool" save "$image" "$work/out" 2>/dev/null || true ;;
            iso) "$tool" iso "$image" "$work/x.iso" 2>/dev/null || true ;;
            upload) FTP_USER=user FTP_PASSWORD=secret "$tool" upload "$image" "ftp://127.0.0.1:$port/" 2>/dev/null || true ;;
            esac
            e=$(now)
            case $out in
            save) got=$( (find "$work/out/Clash" -type f 2>/dev/null || true) | wc -l) ;;
            iso) got=$( (xorriso -indev "$work/x.iso" -find /Clash -type f 2>/dev/null || true) | grep -c /Clash/ || true) ;;
            upload) got=$( (find "$home/Clash" -type f 2>/dev/null || true) | wc -l) ;;
            esac
            [ "$r" -eq 0 ] && continue
            awk -v o="$out" -v r="$r" -v s="$s" -v e="$e" -v g="$got" -v f="$files" \
                'BEGIN { printf "%-6s run %d  %.3f s  %d of %d files\n", o, r, e - s, g, f }'
        done
    done
}

case "${1:-}" in
make) shift; make "$@" ;;
run) shift; run "$@" ;;
*) sed -n '2,17p' "$0" >&2; exit 2 ;;
esac
