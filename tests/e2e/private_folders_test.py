#!/usr/bin/env python3
"""The folders private_folders.sh gives a scenario, checked from inside its
namespaces: a source and a build folder under the host's /tmp, with spaces
in their names, stay in place with what they hold; nothing else of the
host's /tmp shows; what the scenario writes to /tmp and /var/lib/xkb stays
its own; the loopback interface is up.

    private_folders_test.py <unshare> <private_folders.sh>
"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from vanto_test import Failed, check  # noqa: E402

# Run inside the namespaces, in the build folder: prints what it finds.
INSIDE = r"""
cat "$0/marker" "$1/marker"
pwd
echo "TMPDIR=$TMPDIR"
ls -A /tmp | paste -sd '|'
ls -A "$0/.." | paste -sd '|'
ls -A /var/lib/xkb | wc -l
touch /tmp/written /var/lib/xkb/written
ip -o link show lo | grep -c 'state UNKNOWN\|state UP'
"""


def main():
    unshare, script = sys.argv[1:3]
    host = tempfile.mkdtemp(prefix="vanto private folders ", dir="/tmp")
    try:
        source = os.path.join(host, "a clone")
        build = os.path.join(source, "build", "a preset")
        os.makedirs(build)
        for folder, text in ((source, "source\n"), (build, "build\n")):
            with open(os.path.join(folder, "marker"), "w") as f:
                f.write(text)
        with open(os.path.join(host, "beside the clone"), "w") as f:
            f.write("the host's\n")
        done = subprocess.run([unshare, "-n", "-m", "--propagation", "private", "--", "sh", script, source, build,
                               "sh", "-c", INSIDE, source, build],
                              cwd=build, capture_output=True, text=True, timeout=60)
        print(done.stdout, done.stderr, sep="\n")
        check(done.returncode == 0, "the scenario's command runs (status %d)" % done.returncode)
        lines = done.stdout.splitlines()
        check(lines[:2] == ["source", "build"], "the source and build folders show what they hold")
        check(lines[2] == build, "the command starts in the folder it was started from (%s)" % lines[2])
        check(lines[3] == "TMPDIR=/tmp", "temporary files go to the private /tmp")
        check(lines[4] == os.path.basename(host), "of the host's /tmp only the way to the clone shows (%s)" % lines[4])
        check(lines[5] == "a clone", "nor does what lies beside the clone (%s)" % lines[5])
        check(lines[6] == "0", "/var/lib/xkb starts empty")
        check(lines[7] == "1", "the loopback interface is up")
        check(not os.path.exists("/tmp/written") and not os.path.exists("/var/lib/xkb/written"),
              "what the scenario writes to /tmp and /var/lib/xkb stays in its namespace")
        check(sorted(os.listdir(host)) == ["a clone", "beside the clone"], "the host's /tmp is as it was")
    except Failed as failure:
        print("FAILED:", failure)
        return 1
    finally:
        shutil.rmtree(host, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
