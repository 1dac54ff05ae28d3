#!/usr/bin/env bash
# Every row of bench/README.md that sets Plendor beside a peer tool, measured again side by side
# in one session, one table line per row with the machine's load:
#
#   bench/peer_rows.sh [-n RUNS] [-b BUILD_DIR] [SCRATCH] [ROW ...]
#
# SCRATCH (default: $TMPDIR or /tmp, then plendor-peer-rows) holds the inputs; each is made by the
# bench script that owns it when missing and kept for the next call (about 11 GB in all; never
# committed). ROW names the rows to run (default: all of them, in the order below); the row
# "inputs" makes the inputs that need no build and measures nothing.
#
# Whole-process rows: the two commands in turn (A B A B ...), one warm-up of each, RUNS counted
# runs each (default 5), each run preceded by its preparation (a fresh output folder), which is
# not timed. Wall time from the start to the reaping of the process, processor time (user +
# sys) and peak memory from the kernel's account of the finished process and its children
# (wait4). Medians; the ratio ours / peer is the median of the ratios pair by pair, with its
# smallest and largest.
# In-process rows (a Google Benchmark program timing the program's own road, where a whole
# process would time its start and its inputs' making): the benchmark's median over RUNS
# repetitions against the peer's whole-process median; the ratio is that of the medians.
#
# The FTP row runs bench/ftp_upload.sh as it is: curl 7.88 stalls a second on many files, so a
# curl run may take minutes.
#
# Output: one line per row,
#   ROW  ours WALL (CPU)  peer WALL (CPU)  ratio WALL (CPU) [min-max]  load 1-min at start / end
# and the raw figures of every run in SCRATCH/peer_rows.log.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
runs=5
build="$top/build"
while getopts n:b: opt; do
    case $opt in
    n) runs=$OPTARG ;;
    b) build=$(cd "$OPTARG" && pwd) ;;
    *) sed -n '2,22p' "$0" >&2; exit 2 ;;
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

load() { cut -d' ' -f1 /proc/loadavg; }

# pair ROW PREP OURS PEER: the two shell commands in turn, PREP (shell) before each run.
pair() {
    local row=$1 prep=$2 ours=$3 peer=$4 l0
    l0=$(load)
    /usr/bin/python3 - "$row" "$runs" "$prep" "$ours" "$peer" "$l0" "$log" <<'PY'
import os, statistics, subprocess, sys, time
row, runs, prep, ours, peer, l0, log = sys.argv[1], int(sys.argv[2]), *sys.argv[3:]
def once(cmd):
    if prep:
        subprocess.run(["bash", "-c", prep], check=True, stdout=subprocess.DEVNULL)
    t = time.perf_counter()
    p = subprocess.Popen(["bash", "-c", cmd], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, ru = os.wait4(p.pid, 0)
    wall = time.perf_counter() - t
    return wall, ru.ru_utime + ru.ru_stime, ru.ru_maxrss / 1024, os.waitstatus_to_exitcode(status)
once(ours); once(peer)
a, b = [], []
for _ in range(runs):
    a.append(once(ours)); b.append(once(peer))
med = lambda xs, i: statistics.median(x[i] for x in xs)
rw = [x[0] / y[0] for x, y in zip(a, b)]
rc = [x[1] / y[1] for x, y in zip(a, b) if y[1] > 0] or [0]
fails = sum(x[3] != 0 for x in a + b)
with open(log, "a") as f:
    f.write(f"{row}: ours {ours}\n  peer {peer}\n")
    for x, y in zip(a, b):
        f.write(f"  ours {x[0]:.3f} s wall {x[1]:.3f} s cpu {x[2]:.1f} MiB exit {x[3]}"
                f" | peer {y[0]:.3f} s wall {y[1]:.3f} s cpu {y[2]:.1f} MiB exit {y[3]}\n")
l1 = open("/proc/loadavg").read().split()[0]
print(f"{row:<14} ours {med(a,0):7.3f} s ({med(a,1):6.3f})  peer {med(b,0):7.3f} s ({med(b,1):6.3f})  "
      f"ratio {statistics.median(rw):5.2f} ({statistics.median(rc):4.2f}) [{min(rw):.2f}-{max(rw):.2f}]  "
      f"peak {med(a,2):.0f}/{med(b,2):.0f} MiB  load {l0}/{l1}  runs {runs}"
      + (f"  NONZERO EXITS {fails}" if fails else ""))
PY
}

# peer ROW OURS_SECONDS OURS_TEXT PEER: the peer alone as a whole process; ours measured in process.
peer() {
    local row=$1 ours=$2 text=$3 cmd=$4 l0
    l0=$(load)
    /usr/bin/python3 - "$row" "$runs" "$ours" "$text" "$cmd" "$l0" "$log" <<'PY'
import os, statistics, subprocess, sys, time
row, runs, ours, text, cmd, l0, log = sys.argv[1], int(sys.argv[2]), float(sys.argv[3]), *sys.argv[4:]
def once():
    t = time.perf_counter()
    p = subprocess.Popen(["bash", "-c", cmd], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, ru = os.wait4(p.pid, 0)
    return time.perf_counter() - t, ru.ru_utime + ru.ru_stime, os.waitstatus_to_exitcode(status)
once()
b = [once() for _ in range(runs)]
w = statistics.median(x[0] for x in b)
with open(log, "a") as f:
    f.write(f"{row}: ours {text}\n  peer {cmd}\n")
    f.write("".join(f"  peer {x[0]:.3f} s wall {x[1]:.3f} s cpu exit {x[2]}\n" for x in b))
l1 = open("/proc/loadavg").read().split()[0]
fails = sum(x[2] != 0 for x in b)
print(f"{row:<14} ours {ours:7.3f} s ({text})  peer {w:7.3f} s ({statistics.median(x[1] for x in b):6.3f})  "
      f"ratio {ours / w:5.2f}  load {l0}/{l1}  runs {runs}" + (f"  NONZERO EXITS {fails}" if fails else ""))
PY
}

# gbench OUT PROGRAM FILTER [REPETITIONS]: runs a Google Benchmark program, JSON into OUT.
gbench() {
    "$2" --benchmark_filter="$3" --benchmark_repetitions="${4:-$runs}" --benchmark_out="$1" \
        --benchmark_out_format=json >>"$log" 2>&1 || true
}

# stat_of JSON NAME_PREFIX [AGGREGATE [FIELD]]: seconds (or a counter) of a benchmark's aggregate.
stat_of() {
    /usr/bin/python3 - "$@" <<'PY'
import json, sys
path, name = sys.argv[1], sys.argv[2]
agg = sys.argv[3] if len(sys.argv) > 3 else "median"
field = sys.argv[4] if len(sys.argv) > 4 else "real_time"
scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1}
rows = json.load(open(path))["benchmarks"]
hit = [b for b in rows if b["name"].startswith(name) and b.get("aggregate_name", "") == agg]
if not hit:
    hit = [b for b in rows if b["name"].startswith(name) and b.get("run_type") == "iteration"]
if not hit or "error_message" in hit[0]:
    print("nan"); sys.exit()
b = hit[0]
print(b[field] * (scale[b["time_unit"]] if field in ("real_time", "cpu_time") else 1))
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
iso_img() {
    local img=$scratch/iso3g.img
    [ -s "$img" ] || "$top/bench/iso_write.sh" make "$img" 3072 >&2
    echo "$img"
}
ftp_img() {
    local img=$scratch/ftp768.img
    [ -s "$img" ] || "$top/bench/ftp_upload.sh" make "$img" 768 >&2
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

row_fat32() {
    local img; img=$(fat32_img); cat "$img" >/dev/null
    pair fat32 "" "'$pb' analyse '$img'" "fls -r -p '$img'"
}
row_ntfs() {
    local img; img=$(ntfs_img); cat "$img" >/dev/null
    pair ntfs "" "'$pb' analyse '$img'" "fls -r -p '$img'"
}
row_find() {
    local img; img=$(ntfs_img); cat "$img" >/dev/null
    pair find "" "'$pb' find '$img' '*7.txt'" "fls -r -p '$img' | grep -i '7\.txt\$'"
}
row_cat() {
    read_imgs
    local fat=$scratch/plendor_bm_fat32.img ntfs=$scratch/plendor_bm_ntfs.img
    cat "$fat" "$ntfs" >/dev/null
    local fi ni fp np
    fi=$(fls -p "$fat" | awk -F'[ :\t]+' '$NF == "BIG.BIN" { print $2 }')
    ni=$(fls -p "$ntfs" | awk -F'[ :\t]+' '$NF == "big.bin" { print $2 }')
    fp=$("$pb" analyse "$fat" 2>/dev/null | awk -F'\t' 'tolower($4) ~ /big\.bin$/ && $2 == 0 && !p { p = $4 } END { print p }')
    np=$("$pb" analyse "$ntfs" 2>/dev/null | awk -F'\t' '$4 ~ /big\.bin$/ && !p { p = $4 } END { print p }')
    pair cat-fat32 "" "'$pb' cat '$fat' '$fp'" "icat '$fat' $fi"
    pair cat-ntfs "" "'$pb' cat '$ntfs' '$np'" "icat '$ntfs' $ni"
}
row_deepscan() {
    local img out=$scratch/photorec; img=$(carve_img); cat "$img" >/dev/null
    pair deepscan "rm -rf '$out'; mkdir -p '$out'" "'$pb' deepscan '$img'" \
        "cd '$out' && photorec /log /d '$out/rec' /cmd '$img' partition_none,fileopt,everything,enable,search"
    rm -rf "$out"
}
row_save() {
    local img out=$scratch/save-out; img=$(save_img); cat "$img" >/dev/null
    local prep="rm -rf '$out'; mkdir -p '$out'; sync -f '$scratch'"
    pair save-446mb "$prep" "'$pb' save '$img' '$out/t'" "tsk_recover -e '$img' '$out/t' >/dev/null && sync -f '$out'"
    rm -rf "$scratch/save-tree"
    tsk_recover -e "$img" "$scratch/save-tree" >/dev/null
    pair save-446mb-cp "$prep" "'$pb' save '$img' '$out/t'" "cp -r '$scratch/save-tree' '$out/t' && sync -f '$out'"
    rm -rf "$out"
}
row_iso() {
    local img out=$scratch/iso-out tree=$scratch/iso-tree; img=$(iso_img); cat "$img" >/dev/null
    [ -d "$tree" ] || "$pb" recover "$img" "$tree" 2>/dev/null
    pair iso "rm -rf '$out'; mkdir -p '$out'; sync -f '$scratch'" "'$pb' iso '$img' '$out/ours.iso'" \
        "xorriso -as mkisofs -quiet -J -R -V RECOVERED -o '$out/theirs.iso' '$tree' && sync -f '$out'"
    rm -rf "$out"
}
row_image() {
    local img out=$scratch/image-out; img=$(dsk_img); cat "$img" >/dev/null
    local count=$(($(stat -c %s "$img") / 512 - 2048))
    pair image "rm -rf '$out'; mkdir -p '$out'; sync -f '$scratch'" "'$pb' image '$img' 2048 $count '$out/raw.dsk'" \
        "dd if='$img' of='$out/dd.img' bs=1M iflag=skip_bytes,count_bytes skip=$((2048 * 512)) count=$((count * 512)) conv=fsync status=none"
    rm -rf "$out"
}
row_sparse() {
    local img; img=$(vmdk_img); cat "$img" >/dev/null
    pair sparse-vmdk "" "'$pb' analyse '$img'" "qemu-img map --output=human '$img'"
}
row_ftp() {
    local img l0; img=$(ftp_img); l0=$(load)
    "$top/bench/ftp_upload.sh" run "$pb" "$img" "$runs" >>"$log" 2>&1 || true
    /usr/bin/python3 - "$log" "$l0" "$runs" <<'PY'
import re, statistics, sys
text = open(sys.argv[1]).read().rsplit("ftp-bench-start", 1)[-1]
a = [float(x) for x in re.findall(r"plendor-bench upload +([0-9.]+) s", text)]
b = [float(x) for x in re.findall(r"curl -T +([0-9.]+) s", text)]
ok = "same files" in text
r = [x / y for x, y in zip(a, b)] or [float("nan")]
l1 = open("/proc/loadavg").read().split()[0]
runs = lambda xs: ", ".join(f"{x:.2f}" for x in xs) or "none"
# Runs listed one by one: curl's stall makes some of its runs many times longer than others.
print(f"{'ftp-upload':<14} ours {runs(a)} s  peer {runs(b)} s  ratio {statistics.median(r):5.2f}  "
      f"load {sys.argv[2]}/{l1}" + ("" if ok else "  FILES DIFFER OR RUN CUT SHORT"))
PY
}
row_archives() {
    local l0 out; l0=$(load)
    out=$("$top/bench/archives.sh" "$build" 2>&1 | tee -a "$log")
    /usr/bin/python3 - "$l0" <<PY
import re, sys
text = """$out"""
l1 = open("/proc/loadavg").read().split()[0]
for part in text.split("== ")[1:]:
    name = part.split()[0]
    peer = float(re.search(r"median (\d+) us", part).group(1)) / 1e6
    m = re.search(r"BM_PreviewZip10000\S*\s+([0-9.]+) ms", part)
    ours = float(m.group(1)) / 1e3 if m else float("nan")
    print(f"{'archive ' + name:<14} ours {ours:7.3f} s (pane, mean of 10)  peer {peer:7.3f} s (bsdtar -tf, median of 5)  "
          f"ratio {ours / peer:5.2f}  load {sys.argv[1]}/{l1}")
PY
}
row_pictures() {
    local dir=$scratch/pictures j=$scratch/pictures.json
    mkdir -p "$dir/many" "$dir/out" "$dir/fixtures"
    [ -s "$dir/fixtures/camera bench.dng" ] ||
        FX_BENCH_DNG_SIDE=4000 /usr/bin/python3 "$top/tests/fixtures/make_pictures_src.py" "$dir/fixtures" >/dev/null
    PLENDOR_BENCH_DIR="$dir" PLENDOR_BENCH_DNG="$dir/fixtures/camera bench.dng" \
        gbench "$j" "$build/bench/bm_pictures" 'BM_PreviewPhoto12MP|BM_Thumbnails1000/20/|BM_RawHalfSize'
    for i in $(seq -w 1 20); do ln -f "$dir/photo.jpg" "$dir/many/p$i.jpg"; done
    cp -f "$dir/fixtures/camera bench.dng" "$dir/raw.dng"
    cat "$dir/photo.jpg" "$dir/raw.dng" >/dev/null
    peer picture-12mp "$(stat_of "$j" BM_PreviewPhoto12MP)" "pane, selection to shown, median" \
        "vipsthumbnail --size 821x616 -o '$dir/out/%s.jpg' '$dir/photo.jpg'"
    local per; per=$(stat_of "$j" BM_Thumbnails1000/20/ median per_thumbnail_ms)
    peer thumbs-20 "$(awk -v p="$per" 'BEGIN { print p * 20 / 1000 }')" "20 thumbnails in the helper" \
        "vipsthumbnail --size 114 -o '$dir/out/%s.jpg' '$dir/many/'*.jpg"
    peer raw-half "$(stat_of "$j" BM_RawHalfSize)" "helper, RAW at half size, median" \
        "cd '$dir/out' && dcraw_emu -h -T '$dir/raw.dng'"
}
row_pdf() {
    local dir=$scratch/pdf j=$scratch/pdf.json fx=$build/fixtures/preview-pdf.img path
    mkdir -p "$dir"
    path=$("$pb" analyse "$fx" 2>/dev/null | awk -F'\t' '$4 ~ /hundred\.pdf$/ && !p { p = $4 } END { print p }')
    "$pb" cat "$fx" "$path" >"$dir/hundred.pdf" 2>/dev/null
    QT_QPA_PLATFORM=offscreen gbench "$j" "$build/bench/bm_pdf_html" 'BM_PdfFirstPageWarm|BM_PdfPageHelper/1/|BM_PdfPagePdftoppm/1/'
    peer pdf-page-warm "$(stat_of "$j" BM_PdfFirstPageWarm)" "pane, helper running, median" \
        "pdftoppm -r 72 -f 1 -l 1 '$dir/hundred.pdf' '$dir/page'"
    local l1; l1=$(load)
    awk -v a="$(stat_of "$j" BM_PdfPageHelper/1/)" -v b="$(stat_of "$j" BM_PdfPagePdftoppm/1/)" -v l="$l1" -v n="$runs" \
        'BEGIN { printf "%-14s ours %7.3f s (helper, 150 dpi)  peer %7.3f s (pdftoppm -r 150, in the benchmark)  ratio %5.2f  load %s  repetitions %s\n", "pdf-150dpi", a, b, a / b, l, n }'
}
row_video() {
    local j=$scratch/media.json j2=$scratch/media100.json clip=${TMPDIR:-/tmp}/plendor_bm_media/hd1080.mp4
    gbench "$j" "$build/bench/bm_media" 'BM_FirstVideoFrame1080p'
    peer video-frame "$(stat_of "$j" BM_FirstVideoFrame1080p)" "player, helper running, median" \
        "ffmpeg -nostdin -threads 1 -i '$clip' -frames:v 1 -s 640x360 -f null -"
    peer video-frame-ft "$(stat_of "$j" BM_FirstVideoFrame1080p)" "player, helper running, median" \
        "ffmpegthumbnailer -i '$clip' -o '$scratch/frame.png' -s 640 -t 0"
    gbench "$j2" "$build/bench/bm_media" 'BM_VideoThumbnails100|BM_FfmpegThumbnailer100' 1
    local l1; l1=$(load)
    awk -v a="$(stat_of "$j2" BM_VideoThumbnails100 x)" -v b="$(stat_of "$j2" BM_FfmpegThumbnailer100 x)" -v l="$l1" \
        'BEGIN { printf "%-14s ours %7.3f s (100 in the helper, mean of 3)  peer %7.3f s (ffmpegthumbnailer per file, mean of 3)  ratio %5.2f  load %s\n", "video-thumbs", a, b, a / b, l }'
}
row_burn() {
    local j=$scratch/burn.json l1
    gbench "$j" "$build/bench/bm_burn" '' 1
    l1=$(load)
    awk -v a="$(stat_of "$j" BM_DiscWriterToStdio x)" -v b="$(stat_of "$j" BM_XorrisoCdrecordToStdio x)" -v l="$l1" \
        'BEGIN { printf "%-14s ours %7.3f s (tree to stdio:, mean of 3)  peer %7.3f s (xorriso -as cdrecord, image made beforehand, mean of 3)  ratio %5.2f  load %s\n", "burn", a, b, a / b, l }'
}
# The hex search against grep in its fast form (the C locale), an 8-byte pattern that is absent:
# on the benchmark's even bytes and on data like a disk's (hexsearch_grep.sh makes both).
row_hexsearch() {
    local even=$scratch/hex-even2g.img disk=$scratch/hex-disk2g.img pat=$scratch/hex-pattern
    [ -s "$even" ] || "$top/bench/hexsearch_grep.sh" make-random "$even" 2 >&2
    [ -s "$disk" ] || "$top/bench/hexsearch_grep.sh" make-disk "$disk" 2 >&2
    printf '\x4d\x5a\x90\x00\x03\x00\x00\x01' >"$pat"
    local img name
    for img in "$even" "$disk"; do
        name=$(basename "$img" .img)
        cat "$img" >/dev/null
        # grep -c exits 1 when it counts nothing, as here.
        pair "$name" "" "'$pb' hexsearch '$img' '4D 5A 90 00 03 00 00 01'" \
            "LC_ALL=C grep -c -F -a -f '$pat' '$img' || [ \$? -eq 1 ]"
    done
    pair hex-disk-case "" "'$pb' hexsearch '$disk' 'Searched Text' text nocase" \
        "LC_ALL=C grep -c -F -a -i 'Searched Text' '$disk' || [ \$? -eq 1 ]"
}
row_read() {
    local j=$scratch/read.json
    TMPDIR="$scratch" gbench "$j" "$build/bench/bm_read" 'BM_ReadSectorsRaw/1048576'
    # The benchmark reads its 256 MiB image round and round; its rate over one pass of the file
    # against dd reading the same file.
    local bps; bps=$(stat_of "$j" BM_ReadSectorsRaw/1048576 median bytes_per_second)
    peer read-1mib "$(awk -v b="$bps" 'BEGIN { print 268435456 / b }')" "ReadSectors, 1 MiB calls, 256 MiB, median" \
        "dd if='$scratch/plendor_bm_read.img' of=/dev/null bs=1M status=none"
}

# Only the inputs that need no build of ours, made ahead of the measurements.
row_inputs() {
    fat32_img >/dev/null; read_imgs; carve_img >/dev/null; save_img >/dev/null; iso_img >/dev/null
    ftp_img >/dev/null; dsk_img >/dev/null; vmdk_img >/dev/null
}

all=(fat32 ntfs find cat deepscan save iso image sparse ftp archives pictures pdf video burn read hexsearch)
[ $# -gt 0 ] && all=("$@")
echo "== $(date -u '+%F %T') UTC, $(nproc) cores, $(uptime | sed 's/.*load/load/'), runs $runs, $build" | tee -a "$log"
for r in "${all[@]}"; do
    case $r in ftp) echo "ftp-bench-start" >>"$log" ;; esac
    "row_$r"
done
