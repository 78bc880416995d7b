#!/usr/bin/env bash
# The two ways docs/archives.md shares a run out, run as the page writes them: its Slurm job
# array on a one-node cluster started here (munged, slurmctld and slurmd from Debian's packages,
# as root, configured in a scratch folder) and its GNU parallel command on this machine. Each
# must leave the same pages, maps, thumbnails and index as one quorlen-cli run on one machine.
# Only the paths are changed in the examples, each to a variable that holds this machine's path
# (and parallel's machines, to this one; on a machine of fewer than 4 processors, also the
# processors a task asks for). Both run over the archive and again over folders whose names a
# shell would split or run (a blank, quotes, a line break, "$(...)", ";"). Every daemon started
# here is stopped when the script ends, however it ends.
# usage: cluster_run.sh QUORLEN_CLI DATA_DIR ARCHIVES_MD
# Exits 77 (skipped) only where the daemons cannot be run at all: not root, or not installed.
source "$(dirname "$0")/common.sh"
doc=$(realpath "$3")  # read after the script has moved to the jobs folder
skip=77

if [ "$(id -u)" -ne 0 ]; then
    echo "skipped: munged, slurmctld and slurmd run as root here, and this is not root" >&2
    exit $skip
fi
for program in munged mungekey slurmctld slurmd sbatch sinfo squeue scancel parallel; do
    command -v "$program" >/dev/null || {
        echo "skipped: $program is missing (scripts/setup-deps.sh --tests installs it)" >&2
        exit $skip
    }
done

# munged refuses a socket in a folder that not everyone may enter.
chmod 755 "$scratch"
mkdir -p "$scratch/munge" "$scratch/slurm/state" "$scratch/slurm/spool" "$scratch/bin" \
    "$scratch/jobs" "$scratch/archive"
daemons=()
waited=""  # long commands under way, ended at once by a signal rather than waited for
stop_all() {
    # The process ids, one a word.
    [ -n "$waited" ] && kill $waited 2>/dev/null
    # The job steps end with their jobs: give them a moment before their daemon goes, while the
    # controller answers.
    if [ ${#daemons[@]} -gt 2 ] && kill -0 "${daemons[1]}" 2>/dev/null; then
        scancel --quiet --full --user=root 2>/dev/null
        local jobs
        for _ in $(seq 20); do
            jobs=$(timeout 5 squeue -h -o %i 2>/dev/null) || break
            [ -z "$jobs" ] && break
            sleep 0.5
        done
    fi
    local i
    for ((i = ${#daemons[@]} - 1; i >= 0; i--)); do
        kill "${daemons[i]}" 2>/dev/null
    done
    for ((i = ${#daemons[@]} - 1; i >= 0; i--)); do
        wait "${daemons[i]}" 2>/dev/null
    done
    cd / && rm -rf "$scratch"
}
trap stop_all EXIT
trap 'exit 1' INT TERM HUP

# Runs a command that may take long in the background, so that a signal ends the script at once.
run_waited() {  # COMMAND...
    "$@" &
    local pid=$! before=$waited
    waited="$waited $pid"
    wait "$pid"
    local result=$?
    waited=$before
    return $result
}

logs() {
    echo "--- logs of the cluster:" >&2
    tail -n 30 "$scratch"/munge/*.log "$scratch"/slurm/*.log "$scratch"/slurm/*.out >&2
}
fail() {
    echo "$*" >&2
    logs
    exit 1
}

mungekey --create --keyfile="$scratch/munge/munge.key" || fail "mungekey could not make a key"
munged --foreground --socket="$scratch/munge/socket" --key-file="$scratch/munge/munge.key" \
    --log-file="$scratch/munge/munged.log" --pid-file="$scratch/munge/munged.pid" \
    --seed-file="$scratch/munge/munged.seed" 2>"$scratch/munge/stderr.log" &
daemons+=($!)

# Ports of their own, so that no other Slurm on the machine answers.
read -r ctld_port node_port < <(python3 - <<'PY'
import socket
sockets = [socket.socket() for _ in range(2)]
for s in sockets:
    s.bind(("127.0.0.1", 0))
print(*(s.getsockname()[1] for s in sockets))
PY
)
# The job array asks 4 processors and 4 GB a task. A machine with less memory is declared to
# have 4 GB (the node's own figures are then not checked, and memory is not shared out); on one
# with fewer processors each task asks for those it has, since a task given more processors
# than it can run on would ask quorlen-cli for more threads than it may use.
cpus=$(nproc)
memory=$(awk '/^MemTotal:/ { print int($2 / 1024) }' /proc/meminfo)
((memory < 4096)) && memory=4096
cat >"$scratch/slurm/slurm.conf" <<EOF
ClusterName=quorlen-test
SlurmctldHost=localhost
SlurmUser=root
SlurmdUser=root
SlurmctldPort=$ctld_port
SlurmdPort=$node_port
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$scratch/munge/socket
StateSaveLocation=$scratch/slurm/state
SlurmdSpoolDir=$scratch/slurm/spool
SlurmctldPidFile=$scratch/slurm/slurmctld.pid
SlurmdPidFile=$scratch/slurm/slurmd.pid
SlurmctldLogFile=$scratch/slurm/slurmctld.log
SlurmdLogFile=$scratch/slurm/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
MpiDefault=none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
SlurmdParameters=config_overrides
ReturnToService=2
NodeName=quorlen-node NodeHostname=localhost NodeAddr=127.0.0.1 CPUs=$cpus RealMemory=$memory State=UNKNOWN
PartitionName=main Nodes=quorlen-node Default=YES MaxTime=INFINITE State=UP
EOF
export SLURM_CONF=$scratch/slurm/slurm.conf

for _ in $(seq 50); do
    [ -S "$scratch/munge/socket" ] && break
    kill -0 "${daemons[0]}" 2>/dev/null || fail "munged ended at its start"
    sleep 0.2
done
[ -S "$scratch/munge/socket" ] || fail "munged made no socket"
slurmctld -D -f "$SLURM_CONF" >"$scratch/slurm/slurmctld.out" 2>&1 &
daemons+=($!)
slurmd -D -N quorlen-node -f "$SLURM_CONF" >"$scratch/slurm/slurmd.out" 2>&1 &
daemons+=($!)
state=""
for _ in $(seq 120); do
    state=$(sinfo -h -n quorlen-node -o %T 2>/dev/null)
    [ "$state" = idle ] && break
    for pid in "${daemons[@]}"; do
        kill -0 "$pid" 2>/dev/null || fail "a daemon of the cluster ended at its start"
    done
    sleep 0.5
done
[ "$state" = idle ] || fail "the node is not idle after a minute but '$state'"

# A few hundred small photographs of varied content, in an order where neighbours differ.
fixtures=("$data"/formats/{orientation-{1..8},date-{a,b,c},big_1001x751,fixture,grey}.jpg
          "$data"/formats/{linear-srgb,makernote-6,srgb-profile}.jpg)
for ((i = 1; i <= 300; i++)); do
    cp "${fixtures[(i * 7) % ${#fixtures[@]}]}" "$scratch/archive/$(printf 'IMG_%04d.jpg' "$i")"
done
# The examples call quorlen-cli by its name.
ln -s "$(realpath "$cli")" "$scratch/bin/quorlen-cli"
export PATH=$scratch/bin:$PATH

example() {  # HEADING: the first sh block under that heading of the page
    awk -v heading="$1" '$0 == heading { found = 1; next }
        found && /^```sh$/ { inside = 1; next }
        inside && /^```$/ { exit }
        inside { print }' "$doc"
}
# Runs the one-machine run over PHOTOS with the options of SCRIPT (its `options=(...)` line,
# with the sheets written to FOLDER instead, beside SHARED so that relative links read the
# same), and says whether FOLDER and SHARED hold the same files, of at least PAGES pages.
same_as_one_run() {  # SCRIPT SHARED FOLDER LABEL PHOTOS PAGES
    local script=$1 shared=$2 folder=$3 label=$4 photos=$5 least=$6 options
    # The line names the folders by the script's own variables, and the task's processors by
    # Slurm's: on one machine they are all of its own.
    local sheets=$folder SLURM_CPUS_PER_TASK
    SLURM_CPUS_PER_TASK=$(nproc)
    mkdir -p "$folder"
    eval "$(grep '^options=(' "$script")"
    [[ " ${options[*]} " == *" -o $folder/"* ]] || fail "$label: no -o option into the sheets folder"
    quorlen-cli compose "${options[@]}" --quiet "$photos" >/dev/null ||
        fail "$label: the one-machine run failed"
    local maps=("$folder"/sheet-*.html)
    [ "${#maps[@]}" -ge "$least" ] ||
        fail "$label: the one-machine run made ${#maps[@]} pages, not $least or more"
    diff -r "$folder" "$shared" >&2 || {
        echo "$label: the shared run's files differ from the one-machine run's" >&2
        status=1
    }
}

# The examples name their folders by these, whatever the folders' names hold: the page's own
# paths are replaced by them, never by the names themselves.
export PHOTOS SHEETS

# The Slurm job array over PHOTOS into SHEETS, submitted from the folder JOBS: slurm_submit
# starts it in the background, slurm_check waits for it and holds it to a one-machine run.
fewer_processors=()
((cpus < 4)) &&
    fewer_processors=(-e "s|^#SBATCH --cpus-per-task=4\$|#SBATCH --cpus-per-task=$cpus|")
declare -A submitted=()
slurm_submit() {  # PHOTOS SHEETS JOBS
    PHOTOS=$1 SHEETS=$2
    local jobs=$3
    mkdir -p "$jobs"
    example "### A Slurm job array" |
        sed -e 's|/scratch/archive|"$PHOTOS"|g' -e 's|/scratch/sheets|"$SHEETS"|g' \
            "${fewer_processors[@]}" >"$jobs/sheets.sh"
    grep -q '^#SBATCH --array=' "$jobs/sheets.sh" || fail "no job array found in $doc"
    ! grep -q '/scratch/' "$jobs/sheets.sh" || fail "the job script names other paths"
    cd "$jobs" || fail "no folder for the jobs"
    timeout 240 sbatch --wait sheets.sh >"$jobs/sbatch.out" 2>&1 &
    submitted[$jobs]=$!
    waited="$waited $!"
}
slurm_check() {  # PHOTOS SHEETS JOBS LABEL PAGES
    local photos=$1 sheets=$2 jobs=$3 label=$4 least=$5
    wait "${submitted[$jobs]}"
    local result=$?
    waited=${waited/ ${submitted[$jobs]}/}
    if [ $result -ne 0 ]; then
        cat "$jobs/sbatch.out" "$jobs"/slurm-*.out >&2
        fail "$label: the job array ended with status $result"
    fi
    # Every task ran.
    local outputs=("$jobs"/slurm-*_*.out) tasks
    tasks=$(sed -nE 's/^#SBATCH --array=1-//p' "$jobs/sheets.sh")
    [ "${#outputs[@]}" = "$tasks" ] ||
        { echo "$label: ${#outputs[@]} of $tasks array tasks left their output" >&2; status=1; }
    same_as_one_run "$jobs/sheets.sh" "$sheets" "$sheets one machine" "$label" "$photos" "$least"
}

# GNU parallel on this machine (":" is its name for the local one) with four tasks.
parallel_example() {  # PHOTOS SHEETS JOBS LABEL PAGES
    PHOTOS=$1 SHEETS=$2
    local jobs=$3 label=$4 least=$5
    mkdir -p "$jobs"
    example "### GNU parallel over ssh" |
        sed -e 's|/srv/archive/2019|"$PHOTOS"|g' -e 's|/srv/sheets/2019|"$SHEETS"|g' \
            -e "s|--sshlogin [^ ]*|--sshlogin 4/:|" >"$jobs/parallel.sh"
    grep -q -- '--sshlogin 4/:' "$jobs/parallel.sh" || fail "no parallel command found in $doc"
    ! grep -q '/srv/' "$jobs/parallel.sh" || fail "the parallel example names other paths"
    cd "$jobs" || fail "no folder for the jobs"
    run_waited timeout 240 bash -euo pipefail "$jobs/parallel.sh" >"$jobs/parallel.out" 2>&1 || {
        cat "$jobs/parallel.out" >&2
        fail "$label: the parallel example failed"
    }
    same_as_one_run "$jobs/parallel.sh" "$SHEETS" "$SHEETS one machine" "$label" "$PHOTOS" \
        "$least"
}

# Over the archive, and over folders whose names a shell would split or run: both examples must
# make their pages, and nothing the names say may run (it would make a file named INJECTED...
# where it ran). The job arrays share the node, all at once.
slurm_submit "$scratch/archive" "$scratch/sheets" "$scratch/jobs/slurm"
hostile=("with a blank" "it's \"quoted\"" $'a new\nline' '$(touch INJECTED_1)' ';touch INJECTED_2;')
named=()
for i in "${!hostile[@]}"; do
    photos=$scratch/named/$i/${hostile[i]}
    named+=("$photos")
    mkdir -p "$photos"
    for ((j = 1; j <= 60; j++)); do
        cp "${fixtures[(j * 7) % ${#fixtures[@]}]}" "$photos/$(printf 'IMG_%04d.jpg' "$j")"
    done
    slurm_submit "$photos" "$photos sheets" "$scratch/jobs/slurm-$i"
done
parallel_example "$scratch/archive" "$scratch/parallel" "$scratch/jobs/parallel" "GNU parallel" 10
for i in "${!hostile[@]}"; do
    photos=${named[i]}
    parallel_example "$photos" "$photos parallel" "$scratch/jobs/parallel-$i" \
        "parallel over \"${hostile[i]}\"" 3
done
slurm_check "$scratch/archive" "$scratch/sheets" "$scratch/jobs/slurm" "Slurm job array" 10
for i in "${!hostile[@]}"; do
    photos=${named[i]}
    slurm_check "$photos" "$photos sheets" "$scratch/jobs/slurm-$i" \
        "Slurm over \"${hostile[i]}\"" 3
done
cd "$scratch" || fail "the scratch folder is gone"
injected=$(find "$scratch" -name 'INJECTED_*'; find "$HOME" -maxdepth 1 -name 'INJECTED_*')
[ -z "$injected" ] || { echo "a folder's name ran as shell code: $injected" >&2; status=1; }

[ $status -eq 0 ] || logs
exit $status
