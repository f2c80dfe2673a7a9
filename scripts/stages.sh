# Sourced by the test scripts: times their stages. `stage NAME` ends the stage before (if any)
# and starts NAME; `stage_end` ends the current one. At the end of each stage its elapsed (wall)
# time and the processor time its programs took (user+sys) are printed; on exit, a table of
# every stage, with the one that failed marked. The machine is often shared, so the processor
# time is the figure to compare between runs; the wall time is what a run took.
#
# A script started by another one that sources this too (test.sh starts the package and
# sanitizer scripts) adds its stages to the caller's table, through the file named by
# QB4T7_STAGE_LOG, and leaves printing the table to the caller.
# Cleanup a script needs at exit goes through `at_exit COMMAND` (the exit trap is this file's).
#
# `stage_beside LOG COMMAND...` runs COMMAND, which times its own stages, in the background with
# its output in LOG, while the script goes on; `stage_wait_beside` waits for it, prints its
# output and fails if it failed. Stages that mostly wait (the tests, on timers and windows) run
# beside stages that keep the cores busy (builds).

stage_name=""
stage_started=0
stage_cpu_started=0
stage_pid=$BASHPID
stage_exit_hooks=()

if [ -z "${QB4T7_STAGE_LOG:-}" ]; then
    QB4T7_STAGE_LOG=$(mktemp "${TMPDIR:-/tmp}/qb4t7-stages.XXXXXX")
    export QB4T7_STAGE_LOG
    stage_owns_log=1
else
    stage_owns_log=0
fi

# Processor time of the timing shell's finished children (user+sys), in clock ticks: fields 16
# and 17 of /proc/PID/stat. Read by that shell's PID (taken when the stage starts, in the shell
# itself or in a stage_beside subshell) so that it works from a command substitution too.
stage_cpu_ticks() {
    local stat
    read -r stat </proc/$stage_pid/stat
    # The command name (field 2) is in parentheses and may hold spaces: count from after it.
    local -a fields
    read -r -a fields <<<"${stat##*) }"
    echo $((fields[13] + fields[14]))
}

stage_ticks_per_second=$(getconf CLK_TCK)

stage_format_seconds() {
    printf '%dm%02ds' $(($1 / 60)) $(($1 % 60))
}

stage_record() {
    local status=$1
    local wall=$((SECONDS - stage_started))
    local ticks=$(($(stage_cpu_ticks) - stage_cpu_started))
    # A job run beside that ended during this stage was reaped by the shell then, and its
    # processor time (counted in its own stages) came into this shell's children's: take it out.
    if [ -n "$stage_beside_pid" ] && [ -f "$stage_beside_log.ticks" ]; then
        ticks=$((ticks - $(cat "$stage_beside_log.ticks")))
        rm -f "$stage_beside_log.ticks"
        [ $ticks -lt 0 ] && ticks=0
    fi
    local cpu=$((ticks / stage_ticks_per_second))
    printf '%s\t%d\t%d\t%s\n' "$stage_name" "$wall" "$cpu" "$status" >>"$QB4T7_STAGE_LOG"
    echo "== $stage_name: $status in $(stage_format_seconds "$wall") (processor time $(stage_format_seconds "$cpu"))"
    stage_name=""
}

stage_end() {
    [ -n "$stage_name" ] && stage_record done
    return 0
}

stage() {
    stage_end
    stage_pid=$BASHPID
    stage_name=$1
    stage_started=$SECONDS
    stage_cpu_started=$(stage_cpu_ticks)
    echo "== $stage_name"
}

at_exit() {
    stage_exit_hooks+=("$1")
}

stage_beside_pid=""
stage_beside_log=""

stage_beside() {
    stage_end
    stage_beside_log=$1
    shift
    rm -f "$stage_beside_log.ticks"
    (
        stage_owns_log=0
        stage_exit_hooks=()
        trap 'stage_on_exit $?; stage_pid=$BASHPID; stage_cpu_ticks >"$stage_beside_log.ticks"' EXIT
        "$@"
    ) >"$stage_beside_log" 2>&1 &
    stage_beside_pid=$!
    echo "== running beside (output in $stage_beside_log when it ends): $*"
}

stage_wait_beside() {
    [ -z "$stage_beside_pid" ] && return 0
    stage_end
    local status=0
    wait "$stage_beside_pid" || status=$?
    stage_beside_pid=""
    rm -f "$stage_beside_log.ticks"
    echo "== output of what ran beside ($stage_beside_log):"
    cat "$stage_beside_log"
    return "$status"
}

stage_table() {
    local total_cpu=0 name wall cpu status
    echo
    echo "Stage times (wall, processor time user+sys):"
    while IFS=$'\t' read -r name wall cpu status; do
        printf '  %-32s %8s %8s  %s\n' "$name" "$(stage_format_seconds "$wall")" "$(stage_format_seconds "$cpu")" "$status"
        total_cpu=$((total_cpu + cpu))
    done <"$QB4T7_STAGE_LOG"
    # Stages run beside each other overlap: the run's own elapsed time is the wall total.
    printf '  %-32s %8s %8s\n' "whole run" "$(stage_format_seconds "$SECONDS")" "$(stage_format_seconds "$total_cpu")"
}

stage_on_exit() {
    local status=$1 hook
    # Interrupted or failed while something ran beside: stop it too.
    if [ -n "$stage_beside_pid" ]; then
        kill "$stage_beside_pid" 2>/dev/null || true
        wait "$stage_beside_pid" 2>/dev/null || true
        [ -f "$stage_beside_log" ] && cat "$stage_beside_log"
    fi
    if [ -n "$stage_name" ]; then
        if [ "$status" -eq 0 ]; then
            stage_record done
        else
            stage_record FAILED
        fi
    fi
    for hook in "${stage_exit_hooks[@]}"; do
        eval "$hook" || true
    done
    if [ "$stage_owns_log" -eq 1 ]; then
        stage_table
        if [ "$status" -ne 0 ]; then
            local failed
            failed=$(awk -F'\t' '$4 == "FAILED" { print $1 }' "$QB4T7_STAGE_LOG" | tail -n 1)
            echo "FAILED${failed:+ in stage: $failed} (exit status $status)"
        fi
        rm -f "$QB4T7_STAGE_LOG"
    fi
}

trap 'stage_on_exit $?' EXIT
