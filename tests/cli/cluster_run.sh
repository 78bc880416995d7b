#!/usr/bin/env bash
# The two ways docs/archives.md shares a run out, run as the page writes them: its Slurm job
# array on a one-node cluster started here (munged, slurmctld and slurmd from Debian's packages,
# as root, configured in a scratch folder) and its GNU parallel command on this machine. Each
# must leave the same pages, maps, thumbnails and index as one quorlen-cli run on one machine.
# Only the paths are changed in the examples (and parallel's machines, to this one; on a machine
# of fewer than 4 processors, also the processors a task asks for). Every daemon started here is
# stopped when the script ends, however it ends.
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
waited=""
stop_all() {
    [ -n "$waited" ] && kill "$waited" 2>/dev/null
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
    waited=$!
    wait "$waited"
    local result=$?
    waited=""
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
# Runs the one-machine run with the options of SCRIPT (its `options=(...)` line, with the
# sheets written to FOLDER instead), and says whether FOLDER and SHARED hold the same files.
same_as_one_run() {  # SCRIPT SHARED FOLDER LABEL
    local script=$1 shared=$2 folder=$3 label=$4 options
    # The line may name the folders by the script's own variables, and the task's processors
    # by Slurm's: on one machine they are all of its own.
    local photos=$scratch/archive sheets=$folder SLURM_CPUS_PER_TASK
    SLURM_CPUS_PER_TASK=$(nproc)
    mkdir -p "$folder"
    eval "$(grep '^options=(' "$script" | sed "s|$shared/|$folder/|")"
    [[ " ${options[*]} " == *" -o $folder/"* ]] || fail "$label: no -o option into the sheets folder"
    quorlen-cli compose "${options[@]}" --quiet "$scratch/archive" >/dev/null ||
        fail "$label: the one-machine run failed"
    local maps=("$folder"/sheet-*.html)
    [ "${#maps[@]}" -ge 10 ] || fail "$label: the one-machine run made ${#maps[@]} pages, not 10 or more"
    diff -r "$folder" "$shared" >&2 || {
        echo "$label: the shared run's files differ from the one-machine run's" >&2
        status=1
    }
}

# The Slurm job array, with the paths of this machine.
fewer_processors=()
((cpus < 4)) &&
    fewer_processors=(-e "s|^#SBATCH --cpus-per-task=4\$|#SBATCH --cpus-per-task=$cpus|")
example "### A Slurm job array" |
    sed -e "s|/scratch/archive|$scratch/archive|g" -e "s|/scratch/sheets|$scratch/sheets|g" \
        "${fewer_processors[@]}" >"$scratch/jobs/sheets.sh"
grep -q '^#SBATCH --array=' "$scratch/jobs/sheets.sh" || fail "no job array found in $doc"
! grep -q '/scratch/' "$scratch/jobs/sheets.sh" || fail "the job script names other paths"
cd "$scratch/jobs" || fail "no folder for the jobs"
run_waited timeout 240 sbatch --wait sheets.sh >"$scratch/jobs/sbatch.out" 2>&1
result=$?
if [ $result -ne 0 ]; then
    cat "$scratch/jobs/sbatch.out" "$scratch"/jobs/slurm-*.out >&2
    fail "the job array ended with status $result"
fi
# Every task ran.
outputs=("$scratch"/jobs/slurm-*_*.out)
tasks=$(sed -nE 's/^#SBATCH --array=1-//p' "$scratch/jobs/sheets.sh")
[ "${#outputs[@]}" = "$tasks" ] ||
    { echo "${#outputs[@]} of $tasks array tasks left their output" >&2; status=1; }
same_as_one_run "$scratch/jobs/sheets.sh" "$scratch/sheets" "$scratch/whole-slurm" "Slurm job array"

# GNU parallel, on this machine (":" is its name for the local one) with four tasks.
example "### GNU parallel over ssh" |
    sed -e "s|/srv/archive/2019|$scratch/archive|g" -e "s|/srv/sheets/2019|$scratch/parallel|g" \
        -e "s|--sshlogin [^ ]*|--sshlogin 4/:|" >"$scratch/jobs/parallel.sh"
grep -q -- '--sshlogin 4/:' "$scratch/jobs/parallel.sh" || fail "no parallel command found in $doc"
! grep -q '/srv/' "$scratch/jobs/parallel.sh" || fail "the parallel example names other paths"
run_waited timeout 240 bash -euo pipefail "$scratch/jobs/parallel.sh" >"$scratch/jobs/parallel.out" 2>&1 || {
    cat "$scratch/jobs/parallel.out" >&2
    fail "the parallel example failed"
}
same_as_one_run "$scratch/jobs/parallel.sh" "$scratch/parallel" "$scratch/whole-parallel" "GNU parallel"

[ $status -eq 0 ] || logs
exit $status
