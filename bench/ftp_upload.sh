#!/bin/bash
# Uploading recovered files to an FTP server, as the recovery wizard's FTP output does,
# against curl -T of the same files extracted to a folder, both to one local pyftpdlib server
# (plain FTP on 127.0.0.1, the tests' server script).
#
#   bench/ftp_upload.sh make IMAGE [MIB]     the image of bench/iso_write.sh: a folder of 8 large
#                                            files and a folder of 2,000 small ones
#   bench/ftp_upload.sh run PLENDOR_BENCH IMAGE [RUNS]
#                                            reads IMAGE once into the page cache, extracts its
#                                            files once with "plendor-bench recover", then in
#                                            turn (RUNS times, default 3) uploads them with
#                                            "plendor-bench upload" and with one curl process
#                                            sending every file (-T per file, one connection,
#                                            --ftp-create-dirs) into an emptied server folder;
#                                            prints each run's wall time and MB/s of file data
#                                            (1 MB = 10^6 bytes) and checks that the server then
#                                            holds the same files with the same bytes.
#
# Outputs go beside IMAGE and are removed at the end.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

now() { date +%s.%N; }

rate() {  # rate BYTES START END
    awk -v b="$1" -v s="$2" -v e="$3" 'BEGIN { printf "%.2f s  %.0f MB/s", e - s, b / (e - s) / 1e6 }'
}

sums() { (cd "$1" && find . -type f -print0 | sort -z | xargs -0 sha256sum); }

run() {
    local tool=$1 image=$2 runs=${3:-3}
    dir=$(cd "$(dirname "$image")" && pwd)
    tree=$dir/ftp-bench-tree home=$dir/ftp-bench-home fifo=$dir/ftp-bench-stdin
    rm -rf "$tree" "$home" "$fifo"
    mkdir -p "$home"
    mkfifo "$fifo"
    # The server ends when its stdin closes: the fifo is held open by this shell.
    /usr/bin/python3 "$here/../tests/recovery/ftp/ftpserver.py" plain "$home" <"$fifo" >"$dir/ftp-bench-port" &
    local server=$!
    exec 9>"$fifo"
    trap 'exec 9>&-; wait '"$server"' 2>/dev/null; rm -rf "$tree" "$home" "$fifo" "$dir/ftp-bench-port"' EXIT
    for _ in $(seq 1 50); do grep -q PORT "$dir/ftp-bench-port" 2>/dev/null && break; sleep 0.1; done
    local port
    port=$(awk '/PORT/ { print $2 }' "$dir/ftp-bench-port")
    cat "$image" >/dev/null
    "$tool" recover "$image" "$tree" 2>/dev/null
    # A whole-disk image puts each volume under volume<N>; a volume image writes at the top.
    local vol=$tree
    [ -d "$tree/volume1" ] && vol=$tree/volume1
    local bytes
    bytes=$(find "$vol" -type f -printf '%s\n' | awk '{ s += $1 } END { print s }')
    local args=()
    while IFS= read -r -d '' f; do
        args+=(-T "$vol/$f" "ftp://127.0.0.1:$port/${f#./}")
    done < <(cd "$vol" && find . -type f -print0 | sort -z)
    for ((r = 1; r <= runs; r++)); do
        rm -rf "${home:?}"/*
        local s e
        s=$(now)
        FTP_USER=user FTP_PASSWORD=secret "$tool" upload "$image" "ftp://127.0.0.1:$port/" 2>/dev/null
        e=$(now)
        echo "run $r  plendor-bench upload   $(rate "$bytes" "$s" "$e")"
        if ! diff <(sums "$vol") <(sums "$home") >/dev/null; then
            echo "the server's files differ from the extracted ones after plendor-bench upload" >&2
            exit 1
        fi
        rm -rf "${home:?}"/*
        s=$(now)
        curl -s -S -u user:secret --ftp-create-dirs "${args[@]}"
        e=$(now)
        echo "run $r  curl -T                $(rate "$bytes" "$s" "$e")"
        if ! diff <(sums "$vol") <(sums "$home") >/dev/null; then
            echo "the server's files differ from the extracted ones after curl" >&2
            exit 1
        fi
    done
    echo "both left the same files with the same bytes on the server"
}

case "${1:-}" in
make) "$here/iso_write.sh" make "$2" "${3:-}" ;;
run) run "$2" "$3" "${4:-}" ;;
*) echo "usage: $0 make IMAGE [MIB] | run PLENDOR_BENCH IMAGE [RUNS]" >&2; exit 2 ;;
esac
