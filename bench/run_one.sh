# Sourced by the bench scripts that set a recovery beside its peer: run_one LABEL COMMAND...
# runs COMMAND under /usr/bin/time -v and prints, under "== LABEL", what it recovered, what it
# names not in full, its wall time, its peak memory, its exit status and the load.
run_one() {
    local label=$1
    shift
    local log status
    log=$(mktemp)
    set +e
    /usr/bin/time -v "$@" 2>"$log" >/dev/null
    status=$?
    set -e
    echo "== $label"
    grep -E '^recovered|not in full|Elapsed \(wall|Maximum resident' "$log" | sed 's/^[[:space:]]*//'
    echo "exit status: $status"
    echo "load: $(cut -d' ' -f1 /proc/loadavg)"
    rm -f "$log"
}
