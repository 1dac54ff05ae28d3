#!/usr/bin/env bash
# Every row of bench/README.md that sets Plendor beside a peer tool, measured side by side in one
# session; prints the rows of the README's table (markdown), ready to replace it:
#
#   bench/peer_rows.sh [-n RUNS] [-b BUILD_DIR] [SCRATCH] [ROW ...]
#
# SCRATCH (default: $TMPDIR or /tmp, then plendor-peer-rows) holds the inputs; each is made by the
# bench script that owns it when missing and kept for the next call (about 15 GB; never
# committed), and the outputs of the runs (up to about 30 GB while the ISO row runs). ROW names
# the rows to run (default: all, in the order below); the row "inputs" makes the inputs that need
# no build and measures nothing. The table goes to stdout, progress to stderr, every run's figures
# to SCRATCH/peer_rows.log.
#
# Each row puts the two sides in the same run, in turn: a warm-up pair, then RUNS counted pairs
# (default 5), A B A B ...
# - Whole-process rows: both sides as whole processes, from the page cache. Wall time from the
#   start to the reaping of the process, CPU = user + sys of it and its children (wait4). A side
#   that writes gets a new empty folder per run ("{out}" in its command), made and flushed before
#   the run and not timed; a row's folders are removed after its last run, never emptied or used
#   again. A side flushes (sync -f) only where the other does too.
# - In-process rows: the program's own road inside a Google Benchmark program (the decoding helper
#   already running, as in the window), and the peer in the same program, one whole process per
#   iteration (bench/PeerRuns.h), both timed as wall time per iteration. One pair is one run of
#   the program, which runs our benchmark and then the peer's; no CPU ratio (the benchmark counts
#   only its own thread's CPU).
# Per row: the medians of each side with their smallest and largest run, the median of the ratios
# ours / peer pair by pair with the smallest and largest, the median CPU ratio, the 1-minute load
# average at the row's start and end, and when the row ran. Below 1 we are faster.
#
# Not measured here: the FTP upload against curl (curl 7.88 waits a second on many files after
# EPSV, so its time measures that stall, not the transfer).
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
runs=5
build="$top/build"
while getopts n:b: opt; do
    case $opt in
    n) runs=$OPTARG ;;
    b) build=$(cd "$OPTARG" && pwd) ;;
    *) sed -n '2,33p' "$0" >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
scratch="${1:-${TMPDIR:-/tmp}/plendor-peer-rows}"
[ $# -gt 0 ] && shift
mkdir -p "$scratch"
scratch=$(cd "$scratch" && pwd)
pb="$build/bench/plendor-bench"
log="$scratch/peer_rows.log"
export MTOOLS_SKIP_CHECK=1 QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy
PATH="$PATH:/usr/sbin:/sbin"

# measure proc ROW_TEXT OURS PEER
# measure gbench ROW_TEXT PROGRAM OURS_PREFIX PEER_PREFIX [FIRST_PREFIX]
#   PROGRAM is a shell command (environment assignments allowed) to which the benchmark's
#   options are appended; FIRST_PREFIX names a benchmark run before ours in each run of the
#   program and not counted (the cold page that starts the helper).
measure() {
    echo "-- $2" >&2
    /usr/bin/python3 - "$runs" "$scratch" "$log" "$@" <<'PY'
import json, os, shutil, statistics, subprocess, sys, time
runs, scratch, log, mode, text = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5]
args = sys.argv[6:]
load = lambda: open("/proc/loadavg").read().split()[0]
l0, start = load(), time.gmtime()
logf = open(log, "a")
logf.write(f"{time.strftime('%F %T', start)} {text}\n")
fails = []

if mode == "proc":
    ours, peer = args
    root = os.path.join(scratch, "out")
    os.makedirs(root, exist_ok=True)
    row = os.path.join(root, f"row-{time.time_ns()}")
    os.mkdir(row)
    n = 0
    def once(cmd, side):
        global n
        n += 1
        out = os.path.join(row, f"{n:03d}-{side}")
        writes = "{out}" in cmd
        if writes:
            os.mkdir(out)
            subprocess.run(["sync", "-f", out], check=False)
        t = time.perf_counter()
        p = subprocess.Popen(["bash", "-c", cmd.replace("{out}", out)],
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        err = p.stderr.read()
        _, status, ru = os.wait4(p.pid, 0)
        wall = time.perf_counter() - t
        code = p.returncode = os.waitstatus_to_exitcode(status)
        if code != 0:
            fails.append(f"{side} exit {code}: {err.decode(errors='replace')[-300:]}")
        return wall, ru.ru_utime + ru.ru_stime
    logf.write(f"  ours: {ours}\n  peer: {peer}\n")
    logf.flush()
    once(ours, "ours-warm"), once(peer, "peer-warm")
    a, b = [], []
    for _ in range(runs):
        a.append(once(ours, "ours"))
        b.append(once(peer, "peer"))
    shutil.rmtree(row, ignore_errors=True)
    subprocess.run(["sync", "-f", root], check=False)
else:
    program, ours, peer = args[:3]
    first = args[3] if len(args) > 3 else ""
    names = [x for x in (first, ours, peer) if x]
    filt = "^(" + "|".join(names) + ")"
    logf.write(f"  {program} --benchmark_filter='{filt}'\n")
    def once():
        out = os.path.join(scratch, "gbench.json")
        if os.path.exists(out):
            os.remove(out)
        cmd = (f"{program} --benchmark_filter='{filt}' --benchmark_repetitions=1 "
               f"--benchmark_out='{out}' --benchmark_out_format=json")
        logf.flush()
        subprocess.run(["bash", "-c", cmd], stdout=logf, stderr=logf)
        try:
            rows = json.load(open(out))["benchmarks"]
        except (OSError, ValueError) as e:
            fails.append(f"no results: {e}")
            return None
        got = []
        for prefix in (ours, peer):
            hit = [r for r in rows if r["name"].startswith(prefix) and r.get("run_type") == "iteration"]
            if not hit or hit[0].get("error_occurred"):
                fails.append(f"{prefix}: " + (hit[0].get("error_message", "") if hit else "not run"))
                return None
            scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1}[hit[0]["time_unit"]]
            got.append((hit[0]["real_time"] * scale, None))
        return got
    once()
    a, b = [], []
    for _ in range(runs):
        got = once()
        if got:
            a.append(got[0])
            b.append(got[1])

for x, y in zip(a, b):
    logf.write(f"  ours {x[0]:.4f} s" + (f" cpu {x[1]:.3f} s" if x[1] is not None else "") +
               f" | peer {y[0]:.4f} s" + (f" cpu {y[1]:.3f} s" if y[1] is not None else "") + "\n")
for f in fails:
    logf.write(f"  FAILED {f}\n")
l1 = load()
fmt = lambda v: f"{v:.3f}" if v < 10 else f"{v:.1f}"
def side(xs):
    w = [x[0] for x in xs]
    return f"{fmt(statistics.median(w))} ({fmt(min(w))}-{fmt(max(w))})"
when = time.strftime("%Y-%m-%d %H:%M", start)
if fails or not a:
    print(f"| {text} | | | failed: {len(fails)} run(s), see {log} | | {l0}-{l1} | {when} |", flush=True)
    sys.exit()
rw = [x[0] / y[0] for x, y in zip(a, b)]
rc = [x[1] / y[1] for x, y in zip(a, b) if x[1] is not None and y[1]]
cpu = f"{statistics.median(rc):.2f}" if rc else "—"
print(f"| {text} | {side(a)} | {side(b)} | {statistics.median(rw):.2f} [{min(rw):.2f}-{max(rw):.2f}] | "
      f"{cpu} | {l0}-{l1} | {when} |", flush=True)
PY
}

# The inputs, each made once by the script that owns the recipe.
fat32_img() {
    local img=$scratch/fat32-50k.img
    [ -s "$img" ] || "$top/bench/make_fat32_50k.sh" "$img" >&2
    echo "$img"
}
ntfs_img() {
    local img=$scratch/ntfs-100k.img
    [ -s "$img" ] || PLENDOR_BENCH_IMAGE="$img" "$top/bench/ntfs_find.sh" "$build" >&2
    echo "$img"
}
read_imgs() {
    [ -s "$scratch/plendor_bm_ntfs.img" ] || "$top/bench/make_read_images.sh" "$scratch" >&2
}
save_img() {
    local img=$scratch/save5k.img
    [ -s "$img" ] || "$top/bench/save_output.sh" make "$img" 5000 128 >&2
    echo "$img"
}
tiny_img() {
    local img=$scratch/tiny60k.img
    [ -s "$img" ] || "$top/bench/save_output.sh" tiny "$img" >&2
    echo "$img"
}
iso_img() {
    local img=$scratch/iso3g.img
    [ -s "$img" ] || "$top/bench/iso_write.sh" make "$img" 3072 >&2
    echo "$img"
}
dsk_img() {
    local img=$scratch/image1g.img
    [ -s "$img" ] || "$top/bench/image_save.sh" make "$img" 1024 >&2
    echo "$img"
}
vmdk_img() {
    local img=$scratch/disk2t.vmdk
    [ -s "$img" ] || "$top/bench/sparse_vmdk_search.sh" make "$img" >&2
    echo "$img"
}
hex_imgs() {
    [ -s "$scratch/hex-even2g.img" ] || "$top/bench/hexsearch_grep.sh" make-random "$scratch/hex-even2g.img" 2 >&2
    [ -s "$scratch/hex-disk2g.img" ] || "$top/bench/hexsearch_grep.sh" make-disk "$scratch/hex-disk2g.img" 2 >&2
    printf '\x4d\x5a\x90\x00\x03\x00\x00\x01' >"$scratch/hex-pattern"
}
zips() {
    [ -s "$scratch/many-deflated.zip" ] && return
    mkdir -p "$scratch/zips"
    /usr/bin/python3 "$top/tests/fixtures/fxarchives.py" "$scratch/zips" >/dev/null
    mv "$scratch/zips/many.zip" "$scratch/many.zip"
    rm -rf "$scratch/zips"
    /usr/bin/python3 - "$scratch/many.zip" "$scratch/many-deflated.zip" <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as src, zipfile.ZipFile(sys.argv[2], "w", zipfile.ZIP_DEFLATED) as dst:
    for info in src.infolist():
        dst.writestr(info.filename, src.read(info), zipfile.ZIP_DEFLATED)
PY
}
# The deep scan's image: real files from /usr/share and /usr/lib (PNG, JPEG, GIF, PDF, gzip,
# ZIP, ICO, MP3) at sector boundaries, between runs of random bytes, zeros and text.
carve_img() {
    local img=$scratch/carve512m.img
    [ -s "$img" ] || /usr/bin/python3 - "$img" 512 >&2 <<'PY'
import os, random, sys
out, mib = sys.argv[1], int(sys.argv[2])
limit = mib << 20
kinds = (".png", ".jpg", ".jpeg", ".gif", ".pdf", ".gz", ".zip", ".ico", ".mp3")
files = []
for root in ("/usr/share", "/usr/lib"):
    for d, _, names in os.walk(root):
        files += [os.path.join(d, n) for n in names if n.lower().endswith(kinds)]
files.sort()
rnd = random.Random(11)
rnd.shuffle(files)
text = open("/usr/share/common-licenses/GPL-3", "rb").read()
count = 0
with open(out, "wb") as f:
    for path in files:
        try:
            if os.path.islink(path) or not 64 <= os.path.getsize(path) <= 16 << 20:
                continue
            data = open(path, "rb").read()
        except OSError:
            continue
        gap = rnd.choice((b"\0" * rnd.randint(1, 64) * 512, rnd.randbytes(rnd.randint(1, 64) * 512),
                          (text * 2)[: rnd.randint(1, 64) * 512]))
        if f.tell() + len(gap) + len(data) + 512 > limit:
            break
        f.write(gap)
        f.write(data)
        f.write(b"\0" * (-f.tell() % 512))
        count += 1
    f.write(b"\0" * (limit - f.tell()))
print(f"{out}: {count} files")
PY
    echo "$img"
}
warm() { cat "$@" >/dev/null; }

row_fat32() {
    local img; img=$(fat32_img); warm "$img"
    measure proc "FAT32, 50,105 entries: \`plendor-bench analyse\` / \`fls -r -p\`" \
        "'$pb' analyse '$img'" "fls -r -p '$img'"
}
row_ntfs() {
    local img; img=$(ntfs_img); warm "$img"
    measure proc "NTFS, 100,000 files: \`plendor-bench analyse\` / \`fls -r -p\`" \
        "'$pb' analyse '$img'" "fls -r -p '$img'"
}
row_find() {
    local img; img=$(ntfs_img); warm "$img"
    measure proc "Find File \`*7.txt\` on that image: \`plendor-bench find\` / \`fls -r -p \\| grep -i\`" \
        "'$pb' find '$img' '*7.txt'" "fls -r -p '$img' | LC_ALL=C grep -i '7\.txt\$'"
}
row_recover() {
    local img; img=$(ntfs_img); warm "$img"
    measure proc "NTFS, that image's 76,000 small files (data in their records): \`plendor-bench recover\` (ends with \`syncfs\`) / \`tsk_recover -e\` + \`sync -f\`" \
        "'$pb' recover '$img' '{out}/t'" "tsk_recover -e '$img' '{out}/t' >/dev/null && sync -f '{out}'"
}
row_cat() {
    read_imgs
    local fat=$scratch/plendor_bm_fat32.img ntfs=$scratch/plendor_bm_ntfs.img
    warm "$fat" "$ntfs"
    local fi ni fp np
    fi=$(fls -p "$fat" | awk -F'[ :\t]+' '$NF == "BIG.BIN" { print $2 }')
    ni=$(fls -p "$ntfs" | awk -F'[ :\t]+' '$NF == "big.bin" { print $2 }')
    fp=$("$pb" analyse "$fat" 2>/dev/null | awk -F'\t' 'tolower($4) ~ /big\.bin$/ && $2 == 0 && !p { p = $4 } END { print p }')
    np=$("$pb" analyse "$ntfs" 2>/dev/null | awk -F'\t' '$4 ~ /big\.bin$/ && !p { p = $4 } END { print p }')
    measure proc "FAT32 file of 2048 fragments, 128 MiB: \`plendor-bench cat\` / \`icat\`" \
        "'$pb' cat '$fat' '$fp'" "icat '$fat' $fi"
    measure proc "NTFS file, 128 MiB: \`plendor-bench cat\` / \`icat\`" \
        "'$pb' cat '$ntfs' '$np'" "icat '$ntfs' $ni"
}
row_deepscan() {
    local img; img=$(carve_img); warm "$img"
    measure proc "deep scan of 512 MiB of files between noise, zeros and text: \`plendor-bench deepscan\` (lists) / \`photorec /cmd ... search\` (writes what it finds)" \
        "'$pb' deepscan '$img'" \
        "cd '{out}' && photorec /log /d '{out}/rec' /cmd '$img' partition_none,fileopt,everything,enable,search"
}
row_save() {
    local img tree=$scratch/save-tree; img=$(save_img); warm "$img"
    measure proc "446 MB in 5,003 files: \`plendor-bench save\` (ends with \`syncfs\`) / \`tsk_recover -e\` + \`sync -f\`" \
        "'$pb' save '$img' '{out}/t'" "tsk_recover -e '$img' '{out}/t' >/dev/null && sync -f '{out}'"
    [ -d "$tree" ] || tsk_recover -e "$img" "$tree" >/dev/null
    warm $(find "$tree" -type f)
    measure proc "the same / \`cp -r\` of the tree extracted beforehand + \`sync -f\`" \
        "'$pb' save '$img' '{out}/t'" "cp -r '$tree' '{out}/t' && sync -f '{out}'"
}
row_tiny() {
    local img; img=$(tiny_img); warm "$img"
    measure proc "60,000 files of a few bytes: \`plendor-bench save\` / \`tsk_recover -e\` + \`sync -f\`" \
        "'$pb' save '$img' '{out}/t'" "tsk_recover -e '$img' '{out}/t' >/dev/null && sync -f '{out}'"
}
row_iso() {
    local img tree=$scratch/iso-tree; img=$(iso_img); warm "$img"
    [ -d "$tree" ] || "$pb" recover "$img" "$tree" 2>/dev/null
    warm $(find "$tree" -type f)
    measure proc "ISO of 2.43 GB from a 3 GiB FAT32 image: \`plendor-bench iso\` (analysis included, ends with \`fsync\`) / \`xorriso -as mkisofs -J -R\` of the tree extracted beforehand + \`sync -f\`" \
        "'$pb' iso '$img' '{out}/ours.iso'" \
        "xorriso -as mkisofs -quiet -J -R -V RECOVERED -o '{out}/theirs.iso' '$tree' && sync -f '{out}'"
}
row_image() {
    local img; img=$(dsk_img); warm "$img"
    local count=$(($(stat -c %s "$img") / 512 - 2048))
    measure proc "disk image, 1 GiB range: \`plendor-bench image\` (ends with \`fdatasync\`) / \`dd bs=1M conv=fsync\`" \
        "'$pb' image '$img' 2048 $count '{out}/raw.dsk'" \
        "dd if='$img' of='{out}/dd.img' bs=1M iflag=skip_bytes,count_bytes skip=$((2048 * 512)) count=$((count * 512)) conv=fsync status=none"
}
row_sparse() {
    local img; img=$(vmdk_img); warm "$img"
    measure proc "partition search, 2 TiB sparse VMware image: \`plendor-bench analyse\` / \`qemu-img map\`" \
        "'$pb' analyse '$img'" "qemu-img map --output=human '$img'"
}
# The hex search against grep in its fast form (the C locale), an 8-byte pattern that is absent,
# on the benchmark's even bytes and on data like a disk's, and a text with case ignored.
row_hexsearch() {
    hex_imgs
    local kind img
    for kind in even disk; do
        img=$scratch/hex-${kind}2g.img
        warm "$img"
        # grep -c exits 1 when it counts nothing, as here.
        measure proc "hex search of 2 GiB ($([ $kind = even ] && echo "the benchmark's even bytes" || echo "disk-like")), 8 absent bytes: \`plendor-bench hexsearch\` / \`LC_ALL=C grep -c -F -a\`" \
            "'$pb' hexsearch '$img' '4D 5A 90 00 03 00 00 01'" \
            "LC_ALL=C grep -c -F -a -f '$scratch/hex-pattern' '$img' || [ \$? -eq 1 ]"
    done
    measure proc "the disk-like 2 GiB, \"Searched Text\" with case ignored: \`plendor-bench hexsearch ... text nocase\` / \`LC_ALL=C grep -c -F -a -i\`" \
        "'$pb' hexsearch '$scratch/hex-disk2g.img' 'Searched Text' text nocase" \
        "LC_ALL=C grep -c -F -a -i 'Searched Text' '$scratch/hex-disk2g.img' || [ \$? -eq 1 ]"
}
row_archives() {
    zips
    local zip
    for zip in many many-deflated; do
        measure gbench "zip of 10,000 $([ $zip = many ] && echo stored || echo deflated) entries, in process: pane, selection to rows shown / \`bsdtar -tf\`" \
            "PLENDOR_BENCH_ZIP='$scratch/$zip.zip' '$build/bench/bm_archives'" BM_PreviewZip10000/ BM_BsdtarZip10000/
    done
}
row_pictures() {
    local dir=$scratch/pictures
    mkdir -p "$dir"
    [ -s "$dir/camera bench.dng" ] ||
        FX_BENCH_DNG_SIDE=4000 /usr/bin/python3 "$top/tests/fixtures/make_pictures_src.py" "$dir" >/dev/null
    local bm="PLENDOR_BENCH_DNG='$dir/camera bench.dng' '$build/bench/bm_pictures'"
    measure gbench "12-MP JPEG, in process: pane, selection to picture (821 x 616) / \`vipsthumbnail --size 821x616\`" \
        "$bm" BM_PreviewPhoto12MP/ BM_VipsPhoto12MP/
    measure gbench "20 thumbnails of that JPEG, in process: thumbnail helper / \`vipsthumbnail --size 114\` of 20 names" \
        "$bm" BM_Thumbnails1000/20/ BM_VipsThumbnails/20/
    measure gbench "RAW 4000 x 4000 at half size, in process: helper / \`dcraw_emu -h -T\`" \
        "$bm" BM_RawHalfSize/ BM_DcrawEmuHalfSize/
}
row_pdf() {
    local bm="'$build/bench/bm_pdf_html'"
    measure gbench "PDF page 1, helper running, in process: pane, selection to page / \`pdftoppm -r 72 -f 1 -l 1\`" \
        "$bm" BM_PdfFirstPageWarm/ BM_PdfFirstPagePdftoppm/ BM_PdfFirstPageCold/
    measure gbench "PDF page 1 at 150 dpi, in process: helper / \`pdftoppm -r 150\`" \
        "$bm" BM_PdfPageHelper/1/ BM_PdfPagePdftoppm/1/
}
row_video() {
    local bm="'$build/bench/bm_media'"
    measure gbench "first frame of a 1080p H.264 clip, in process: player, helper running / \`ffmpeg ... -frames:v 1 -s 640x360 -f null -\`" \
        "$bm" BM_FirstVideoFrame1080p/ BM_FfmpegFirstFrame1080p/
    measure gbench "the same / \`ffmpegthumbnailer -s 640 -t 0\`" \
        "$bm" BM_FirstVideoFrame1080p/ BM_FfmpegthumbnailerFirstFrame1080p/
    measure gbench "100 video thumbnails, in process: thumbnail helper / \`ffmpegthumbnailer\` per file" \
        "$bm" BM_VideoThumbnails100/ BM_FfmpegThumbnailer100/
}
row_burn() {
    measure gbench "256 MiB to a \`stdio:\` pseudo-drive, in process: \`DiscWriter\` (tree, image made on the way) / \`xorriso -as cdrecord -tao\` (image made beforehand)" \
        "'$build/bench/bm_burn'" BM_DiscWriterToStdio/ BM_XorrisoCdrecordToStdio/
}
row_read() {
    measure gbench "256 MiB image from the page cache, in process: \`ReadSectors\` in 1 MiB calls / \`dd bs=1M of=/dev/null\`" \
        "TMPDIR='$scratch' '$build/bench/bm_read'" BM_ReadSectorsImage/ BM_DdImage/
}

# Only the inputs that need no build of ours, made ahead of the measurements.
row_inputs() {
    fat32_img >/dev/null; read_imgs; carve_img >/dev/null; save_img >/dev/null; tiny_img >/dev/null
    iso_img >/dev/null; dsk_img >/dev/null; vmdk_img >/dev/null; hex_imgs; zips
}

all=(fat32 ntfs find recover cat deepscan save tiny iso image sparse hexsearch archives pictures pdf video burn read)
[ $# -gt 0 ] && all=("$@")
began=$(date -u '+%F %H:%M')
echo "== $began UTC, $(nproc) cores, $(uptime | sed 's/.*load/load/'), runs $runs, $build" >>"$log"
if [ "${all[*]}" != inputs ]; then
    echo "| row (ours / peer) | ours, wall (s): median (min-max) | peer, wall (s): median (min-max) | ratio, wall: median [min-max of pairs] | ratio, CPU | load (1 min), start-end | when (UTC) |"
    echo "|---|---|---|---|---|---|---|"
fi
for r in "${all[@]}"; do
    "row_$r"
done
[ "${all[*]}" = inputs ] ||
    echo "Measured $began to $(date -u '+%H:%M') UTC by bench/peer_rows.sh -n $runs, $(nproc) cores, commit $(git -C "$top" rev-parse --short HEAD 2>/dev/null || echo unknown)."
