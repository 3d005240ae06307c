"""What the chain benches (bench/run-chain-restore-bench,
bench/run-chain-memory-bench) share: the operations of bench/backup_bench,
each in a process of its own on the processors given, the archives they
make, and the comparison of a restored tree with the source it came from."""

import filecmp
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def fail(message):
    print("%s: %s" % (os.path.basename(sys.argv[0]), message), file=sys.stderr)
    sys.exit(1)


def bench_program():
    build = os.environ.get("QUORVEL_BUILD") or os.path.join(ROOT, "build")
    program = os.path.join(build, "bench", "backup_bench")
    if not os.access(program, os.X_OK):
        fail(program + " is missing; build it with: ninja -C build backup_bench")
    return program


def usable_processors():
    return sorted(os.sched_getaffinity(0))


def processors(usable, count):
    """The first `count` processors the bench may use, as taskset takes them."""
    return ",".join(str(cpu) for cpu in usable[:count])


# GNU time reports the peak of the program it starts. The peak a parent
# reads from wait4 counts, as well, the resident size of the image the
# child was forked from before its exec: for a child of this Python process
# some 14 MiB, even for `true`. time's own image is about 1 MiB.
TIME_PROGRAM = "/usr/bin/time"


def run(program, args, cpus=None):
    """Runs one operation (on `cpus` when given); its wall time in seconds
    and its own peak resident size in KiB."""
    if not os.access(TIME_PROGRAM, os.X_OK):
        fail(TIME_PROGRAM + " is missing; scripts/install-deps installs it (package time)")
    with tempfile.TemporaryFile(mode="w+") as errors, tempfile.NamedTemporaryFile(mode="r") as peak:
        command = ([shutil.which("taskset"), "-c", cpus] if cpus else []) + \
            [TIME_PROGRAM, "--quiet", "--format=%M", "--output=" + peak.name, program] + args
        started = time.monotonic()
        status = subprocess.call(command, stdout=subprocess.DEVNULL, stderr=errors)
        elapsed = time.monotonic() - started
        if status != 0:
            errors.seek(0)
            fail("%s failed:\n%s" % (" ".join(args[:1]) or program, errors.read()[-2000:]))
        return elapsed, int(peak.read().split()[-1])


def backup(program, environment, source, destination, flag):
    # Archive names hold the second they were made in: one a second.
    time.sleep(1.1)
    run(program, [flag, environment, source, destination])


def archives(destination, prefix):
    """The job's archives of one kind ("_f", "_d", "_i"), oldest first."""
    folder = os.path.join(destination, "Quorvel", "Bench")
    return sorted(os.path.join(folder, name) for name in os.listdir(folder) if name.startswith(prefix + "Bench_"))


def archive_of(destination, prefix):
    found = archives(destination, prefix)
    if len(found) != 1:
        fail("expected one archive %sBench_* below %s, found %s" % (prefix, destination, found))
    return found[0]


def restored_folder(target):
    """Where a restore into `target` puts the job's files."""
    return os.path.join(target, "Bench")


def same_tree(expected, restored):
    """The relative paths that differ between the two trees (the manifest
    left out)."""
    mismatch = []

    def walk(comparison, relative):
        mismatch.extend(os.path.join(relative, name) for name in comparison.left_only)
        mismatch.extend(os.path.join(relative, name) for name in comparison.diff_files + comparison.funny_files)
        for name, sub in comparison.subdirs.items():
            walk(sub, os.path.join(relative, name))

    comparison = filecmp.dircmp(expected, restored, ignore=[".quorvelinfo"])
    walk(comparison, "")
    # dircmp compares sizes and times only: the bytes too.
    for dirpath, _, files in os.walk(expected):
        for name in files:
            path = os.path.join(dirpath, name)
            relative = os.path.relpath(path, expected)
            other = os.path.join(restored, relative)
            if os.path.exists(other) and not filecmp.cmp(path, other, shallow=False):
                mismatch.append(relative)
    return sorted(set(mismatch))


def load_average():
    return "load average: %.2f %.2f %.2f" % os.getloadavg()
