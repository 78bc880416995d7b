#!/usr/bin/env bash
# A run stopped by SIGINT or SIGTERM leaves no temporary file and no half-written PDF: it says it
# was interrupted and exits 130 or 143. A run killed outright (SIGKILL) leaves its temporary,
# which the next save of the same file removes.
# usage: interrupted_run.sh QUORLEN_CLI DATA_DIR
source "$(dirname "$0")/common.sh"
mkdir -p "$scratch/photos"
for i in $(seq 1 24); do
    ln -s "$data/formats/orientation-$(( (i - 1) % 8 + 1 )).jpg" "$scratch/photos/$i.jpg"
done

PYTHONPATH="$(dirname "$0")" python3 - "$cli" "$scratch" <<'PY' || status=1
import os, signal, subprocess, sys, time
from checks import check, finish
cli, scratch = sys.argv[1], sys.argv[2]

def run(folder):
    """A long PDF run into FOLDER; returns it once its temporary file is there."""
    os.makedirs(folder, exist_ok=True)
    process = subprocess.Popen(
        [cli, "compose", "--paper", "a4-landscape", "--dpi", "600", "--columns", "2",
         "--jobs", "1", "-o", os.path.join(folder, "run.pdf"), os.path.join(scratch, "photos")],
        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    deadline = time.monotonic() + 120
    while not temporaries(folder) and process.poll() is None and time.monotonic() < deadline:
        time.sleep(0.005)
    return process

def temporaries(folder):
    return [name for name in os.listdir(folder) if name.endswith(".quorlen") or ".quorlen-" in name]

for sig, name, code in ((signal.SIGINT, "SIGINT", 130), (signal.SIGTERM, "SIGTERM", 143)):
    folder = os.path.join(scratch, name)
    process = run(folder)
    check(process.poll() is None, f"{name}: the run ended before it could be interrupted")
    process.send_signal(sig)
    out, err = process.communicate(timeout=120)
    check(process.returncode == code, f"{name}: exit status {process.returncode}, not {code}")
    check(err.endswith(f"quorlen-cli: interrupted ({name})\n"), f"{name}: standard error {err!r}")
    check(out == "", f"{name}: standard output {out!r}")
    check(os.listdir(folder) == [], f"{name}: left {os.listdir(folder)}")

folder = os.path.join(scratch, "killed")
process = run(folder)
process.kill()
process.communicate()
check(len(temporaries(folder)) == 1, f"SIGKILL: left {os.listdir(folder)}")
again = subprocess.run([cli, "compose", "--quiet", "-o", os.path.join(folder, "run.pdf"),
                        os.path.join(scratch, "photos", "1.jpg")], capture_output=True, text=True)
check(again.returncode == 0 and os.listdir(folder) == ["run.pdf"],
      f"the next save: exit {again.returncode}, {again.stderr!r}, left {os.listdir(folder)}")
finish()
PY
exit $status
