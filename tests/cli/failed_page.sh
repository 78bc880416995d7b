#!/usr/bin/env bash
# A page that cannot be written stops the run: no further page is started, the pages under way
# are finished and named on standard output, and standard error says which were not written.
# What can be known before composing (a folder or a pipe named like the output) stops the run
# before the first page.
# usage: failed_page.sh QUORLEN_CLI DATA_DIR
source "$(dirname "$0")/common.sh"
mkdir -p "$scratch/photos"
for i in $(seq 1 12); do
    ln -s "$data/formats/orientation-$(( (i - 1) % 8 + 1 )).jpg" "$scratch/photos/$i.jpg"
done
jobs=$(( $(nproc) < 2 ? $(nproc) : 2 ))

PYTHONPATH="$(dirname "$0")" python3 - "$cli" "$scratch" "$jobs" <<'PY' || status=1
import os, subprocess, sys
from checks import check, finish
cli, scratch, jobs = sys.argv[1], sys.argv[2], sys.argv[3]
layout = ["--page", "custom", "--size", "100x45", "--columns", "3", "--jobs", jobs]

def compose(output, *options):
    return subprocess.run([cli, "compose", *layout, *options, "-o", output,
                           os.path.join(scratch, "photos")], capture_output=True, text=True)

# Four pages; the first one's name is a link into a folder that is not there, which only the
# save itself finds.
pages = os.path.join(scratch, "pages")
os.makedirs(pages)
os.symlink("missing/sheet.jpg", os.path.join(pages, "sheet-1.jpg"))
result = compose(os.path.join(pages, "sheet.jpg"), "--quiet")
names = [os.path.join(pages, f"sheet-{n}.jpg") for n in range(1, 5)]
written = [name for name in names if os.path.isfile(name)]
printed = result.stdout.splitlines()
check(result.returncode == 1, f"exit status {result.returncode}")
check(printed == written, f"printed {printed}, written {written}")
check(names[0] not in written and names[3] not in written, f"written {written}")
expected = "quorlen-cli: Pages not written: 1, 3-4\n" if len(written) == 1 else \
    "quorlen-cli: Pages not written: 1-4\n"
check(len(written) <= int(jobs) - 1, f"written {written} with {jobs} jobs")
check(result.stderr.startswith(f'quorlen-cli: Cannot create file "{names[0]}".') and
      result.stderr.endswith(expected), f"standard error {result.stderr!r}")

# Stopped before the first page: nothing composed, no progress, one message.
folder_pdf = os.path.join(scratch, "sheets.pdf")
os.makedirs(folder_pdf)
pipe_pages = os.path.join(scratch, "piped")
os.makedirs(pipe_pages)
os.mkfifo(os.path.join(pipe_pages, "sheet-2.jpg"))
for output, why in ((folder_pdf, "Is a directory"),
                    (os.path.join(pipe_pages, "sheet.jpg"), "Not a regular file")):
    result = compose(output)
    name = os.path.join(pipe_pages, "sheet-2.jpg") if why != "Is a directory" else output
    check(result.returncode == 1 and result.stdout == "" and
          result.stderr == f'quorlen-cli: Cannot create file "{name}". {why}\n',
          f"{output}: exit {result.returncode}, {result.stdout!r}, {result.stderr!r}")
check(os.listdir(pipe_pages) == ["sheet-2.jpg"], f"written {os.listdir(pipe_pages)}")
finish()
PY
exit $status
