#!/usr/bin/env bash
# Makes the FAT32 cards of the first-cluster search rows, emptied as Windows empties a card:
# each deleted short entry's first byte E5, its chain freed in both FATs (mdel) and the high
# half of its first cluster (bytes 20-21) cleared.
#
#   bench/make_windows_emptied_cards.sh photos IMG [GIB] [FILES] [FOLDERS]
#       truncate -s GIB G (17; a size with its own unit, such as 512M, as it is), mkfs.fat -F 32
#       -s 1 (512-byte clusters), FILES small JPEGs
#       (60000) in FOLDERS folders (120) copied by mcopy -s, then every file deleted.
#   bench/make_windows_emptied_cards.sh sizes IMG [GIB] [FILES] [FOLDERS]
#       the same with FILES (4000) photos of different sizes, each its own bytes: 40 pictures
#       of different sizes, each photo one of them with a seeded block of 0 to 256 KiB.
#   bench/make_windows_emptied_cards.sh entries IMG [GIB] [ENTRIES]
#       the same kind of card with ENTRIES (20000) deleted .jpg entries of 48 KiB written by
#       hand into one folder, their low halves free; no cluster of the card holds a JPEG.
#   bench/make_windows_emptied_cards.sh notype IMG [MIB] [ENTRIES]
#       a MIB (300) MiB card whose first half is one live file, with ENTRIES (3000) deleted
#       entries of an unknown extension claiming 4 GB each, their low halves inside the live
#       file, in one folder, and one deleted .jpg entry of 48 KiB beside them.
# The images are sparse and not committed.
set -euo pipefail
kind="${1:?photos, entries or notype}"
out="${2:?image}"
export MTOOLS_SKIP_CHECK=1 LC_ALL=C.UTF-8
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
rm -f "$out"

# Clears the high half of every deleted short entry in the folders given (first clusters).
clear_high_halves() {
  python3 - "$out" "$@" <<'PY'
import os, sys
sys.path.insert(0, os.path.join(os.environ["TOP"], "tests/fixtures"))
from fxfat import Fat
img = sys.argv[1]
fat = Fat(img)
with open(img, "r+b") as f:
    for first in map(int, sys.argv[2:]):
        for c in fat.chain(first):
            off = fat.coff(c)
            f.seek(off)
            data = bytearray(f.read(fat.csize))
            for i in range(0, fat.csize, 32):
                if data[i] == 0xE5 and data[i + 11] != 0x0F:
                    data[i + 20:i + 22] = b"\0\0"
            f.seek(off)
            f.write(data)
PY
}
TOP="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export TOP

case "$kind" in
photos|sizes)
  if [ "$kind" = photos ]; then gib="${3:-17}"; files="${4:-60000}"; folders="${5:-120}"; pictures=1
  else gib="${3:-1}"; files="${4:-4000}"; folders="${5:-40}"; pictures=40; fi
  case "$gib" in *[KMGT]) truncate -s "$gib" "$out" ;; *) truncate -s "${gib}G" "$out" ;; esac
  mkfs.fat -F 32 -s 1 -n CARD "$out" >/dev/null
  for p in $(seq 0 $((pictures - 1))); do
    convert -seed $((p + 1)) -size $((160 + 16 * p))x$((120 + 12 * p)) plasma:fractal -strip -quality 80 "$work/base$p.jpg"
  done
  python3 - "$work/tree" "$work" "$files" "$folders" "$pictures" <<'PY'
import os, random, struct, sys
root, work, files, folders, pictures = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
bases = [open(os.path.join(work, f"base{p}.jpg"), "rb").read() for p in range(pictures)]
rnd = random.Random(4000)
per = (files + folders - 1) // folders
n = 0
for d in range(folders):
    folder = os.path.join(root, f"{100 + d:03d}CARD")
    os.makedirs(folder)
    for k in range(per):
        if n == files:
            break
        note = b"photo %d" % n
        base = bases[n % pictures]
        # A comment segment makes each photo's bytes its own; with several pictures a block of
        # seeded bytes of its own length (APP segments of up to 64 KiB) its size too.
        extra = b""
        if pictures > 1:
            left = rnd.randrange(0, 256 << 10)
            while left > 0:
                part = min(left, 65000)
                extra += b"\xff\xe2" + struct.pack(">H", part + 2) + rnd.randbytes(part)
                left -= part
        data = base[:2] + b"\xff\xfe" + struct.pack(">H", len(note) + 2) + note + extra + base[2:]
        with open(os.path.join(folder, f"IMG_{n:05d}.JPG"), "wb") as h:
            h.write(data)
        n += 1
PY
  mcopy -s -Q -i "$out" "$work/tree/"* ::/
  mdir -/ -b -i "$out" ::/ | grep -i '\.jpg$' | xargs -d '\n' mdel -i "$out"
  firsts=$(python3 -c "
import os, sys
sys.path.insert(0, os.path.join(os.environ['TOP'], 'tests/fixtures'))
from fxfat import Fat
fat = Fat(sys.argv[1])
for e in fat.entries(fat.root_cluster, False):
    if e['attr'] & 0x10 and not e['del'] and not e['short'].startswith('.'):
        print(e['first'])
" "$out")
  clear_high_halves $firsts
  ;;
entries|notype)
  if [ "$kind" = entries ]; then size="${3:-17}G"; count="${4:-20000}"; else size="${3:-300}M"; count="${4:-3000}"; fi
  truncate -s "$size" "$out"
  mkfs.fat -F 32 -s 1 -n CARD "$out" >/dev/null
  mmd -i "$out" ::/DCIM
  if [ "$kind" = notype ]; then
    # A live file over the first half of the card: every low half points into it.
    half=$(( $(stat -c %s "$out") / 2 ))
    head -c "$half" /dev/urandom > "$work/live.bin"
    mcopy -i "$out" "$work/live.bin" ::/LIVE.BIN
  fi
  python3 - "$out" "$kind" "$count" <<'PY'
import os, random, struct, sys
sys.path.insert(0, os.path.join(os.environ["TOP"], "tests/fixtures"))
from fxfat import Fat
img, kind, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
fat = Fat(img)
dcim = fat.find("DCIM")["first"]
per = fat.csize // 32
need = (count + 2 + per - 1) // per
# The folder's chain grows over free clusters after the last one in use.
start = (len(fat.fat[:(fat.clusters + 2) * 4].rstrip(b"\0")) + 3) // 4
chain = [dcim] + list(range(start, start + need - 1))
rnd = random.Random(65)
with open(img, "r+b") as f:
    for copy in range(fat.nfats):
        base = (fat.reserved + copy * fat.fatsz) * fat.bps
        for a, b in zip(chain, chain[1:] + [0x0FFFFFFF]):
            f.seek(base + 4 * a)
            f.write(struct.pack("<I", b))
    slots = []
    for c in chain:
        for i in range(per):
            slots.append(fat.coff(c) + 32 * i)
    slots = slots[2:]  # "." and ".."
    for c in chain[1:]:
        f.seek(fat.coff(c))
        f.write(bytes(fat.csize))
    for n in range(count):
        if kind == "entries":
            name, size = b"\xe5MG%05dJPG" % n, 48 << 10
            low = rnd.randrange(start + need, 0x10000)   # free, as every cluster above it
        else:
            name, size = b"\xe5LIP%04dXYZ" % n, 4000000000
            low = rnd.randrange(3, 0x10000)              # inside the live file
        entry = name + bytes([0x20]) + bytes(8) + struct.pack("<H", 0) + bytes(4) + struct.pack("<HI", low, size)
        f.seek(slots[n])
        f.write(entry)
    if kind == "notype":
        # One photo's entry beside them, its low half inside the live file too: the preview
        # row reads it beside a no-type entry.
        entry = b"\xe5HOTO000JPG" + bytes([0x20]) + bytes(8) + struct.pack("<H", 0) + bytes(4) \
            + struct.pack("<HI", rnd.randrange(3, 0x10000), 48 << 10)
        f.seek(slots[count])
        f.write(entry)
PY
  ;;
*) echo "photos, entries or notype" >&2; exit 2 ;;
esac
echo "$out: $(fls -r -p "$out" | wc -l) entries listed by fls"
