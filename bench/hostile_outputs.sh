#!/usr/bin/env bash
# Recovery of hostile NTFS images: time, peak memory and disk use of `plendor-bench recover`
# on copies of the ntfs.img fixture with one field changed each:
#   unit16   Compressed/log.txt's compression unit set to 2^16 clusters (one byte)
#   unit12   the same with 2^12 clusters
#   huge     Sparse/all hole.bin stretched to one sparse run of 1 TiB (run list, sizes)
#   clean    the fixture as it is, for comparison
#   bench/hostile_outputs.sh [BUILD_DIR]          (default: build)
# Needs python3 and GNU time; the fixture is unpacked by the build (build/fixtures/ntfs.img).
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$top/build}"
fixture="$build/fixtures/ntfs.img"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Finds a file's record by its name (the MFT of the fixture is one run) and patches the main
# $DATA header there; the fields lie away from the records' fix-up positions.
patch() {
  python3 - "$1" "$2" "$3" <<'PY'
import struct, sys
path, name, what = sys.argv[1], sys.argv[2], sys.argv[3]
img = bytearray(open(path, 'rb').read())
bps, spc = struct.unpack_from('<HB', img, 11)
mft = struct.unpack_from('<q', img, 48)[0] * bps * spc
rb = struct.unpack_from('<b', img, 64)[0]
rsize = 2 ** -rb if rb < 0 else rb * bps * spc
def attributes(at):
    a = at + struct.unpack_from('<H', img, at + 20)[0]
    while a + 24 <= at + rsize:
        t, l = struct.unpack_from('<II', img, a)
        if t == 0xFFFFFFFF or l < 24:
            return
        yield a, t
        a += l
for n in range(4096):
    at = mft + n * rsize
    if img[at:at + 4] != b'FILE':
        continue
    found = [a for a, t in attributes(at) if t == 0x30 and
             img[a + 24 + 66:a + 24 + 66 + 2 * img[a + 24 + 64]].decode('utf-16-le') == name]
    if not found:
        continue
    data = [a for a, t in attributes(at) if t == 0x80 and img[a + 9] == 0][0]
    if what.startswith('unit'):
        struct.pack_into('<H', img, data + 34, int(what[4:]))
    else:
        clusters = 2 ** 40 // (bps * spc)
        struct.pack_into('<qq', img, data + 16, 0, clusters - 1)
        struct.pack_into('<qqq', img, data + 40, 2 ** 40, 2 ** 40, 0)
        run = data + struct.unpack_from('<H', img, data + 32)[0]
        img[run:run + 6] = bytes([4]) + struct.pack('<I', clusters) + b'\0'
    open(path, 'wb').write(img)
    sys.exit(0)
sys.exit('no record named ' + name)
PY
}

for case in clean unit12 unit16 huge; do
  cp "$fixture" "$work/$case.img"
  case $case in
    unit12) patch "$work/$case.img" log.txt unit12 ;;
    unit16) patch "$work/$case.img" log.txt unit16 ;;
    huge) patch "$work/$case.img" "all hole.bin" huge ;;
  esac
  /usr/bin/time -f "%e %M" -o "$work/time" "$build/bench/plendor-bench" recover "$work/$case.img" "$work/out-$case" \
    2>"$work/err" || true
  read -r seconds kib <"$work/time"
  printf '%-7s %6.2f s  %7d KiB peak  %8s on disk  %s\n' "$case" "$seconds" "$kib" \
    "$(du -sh "$work/out-$case" | cut -f1)" "$(grep -h 'recovered' "$work/err")"
  grep -h 'not written' "$work/err" | sed 's/^/        /' || true
  rm -rf "$work/out-$case"
done
