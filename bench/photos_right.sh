#!/usr/bin/env bash
# Counts the photos of a card of bench/make_windows_emptied_cards.sh written right by a
# recovery: IMG_N.JPG is right when its bytes hold its own comment, "photo N" followed by a
# byte that is not a digit (so "photo 41" is not found in photo 413's bytes).
#
#   bench/photos_right.sh OUTDIR      prints right/total over every IMG_N.JPG under OUTDIR
set -euo pipefail
out="${1:?output folder of plendor-bench recover or tsk_recover}"
python3 - "$out" <<'PY'
import os, re, sys
name = re.compile(r"IMG_(\d+)\.JPG$", re.I)
right = total = 0
for folder, _, files in os.walk(sys.argv[1]):
    for f in files:
        m = name.match(f)
        if not m:
            continue
        total += 1
        with open(os.path.join(folder, f), "rb") as h:
            data = h.read()
        if re.search(b"photo %d(?![0-9])" % int(m.group(1)), data):
            right += 1
print(f"{right}/{total}")
PY
