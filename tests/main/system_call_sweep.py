#!/usr/bin/env python3
"""Stops a run at every one of its system calls and checks that nothing
is lost at any of them.

    system_call_sweep.py PROGRAM SAMPLE [--wrapper WRAPPER] [--rows-only]

Each of /D, /C and /P runs over an existing target that has an older
backup beside it; then again over a target of the new file's size that
differs in its last byte, which the run reads whole to tell them apart. A plain run under strace first gives the run's system
calls, in order. Then, for every one of them (the Nth call of its kind is
the Nth of its kind in every run, since the runs are alike), the run is
made again three ways with strace's fault injection:

  - killed with SIGKILL as it enters that call;
  - with that call failing with EIO;
  - with that call failing with ENOSPC.

After each run: NAME.EXT is the old target or the new one, whole;
NAME.EXT.BAK is the older backup or the old target, whole (a preview
page keeps no backup: its older one stays); the input is unchanged. A
run that was killed leaves no temporary file, except one killed inside
the window where a temporary file has a name (from the call that names
the first one to the rename that ends the last one): those are counted
and printed. A run with a failed call ends with that error's status, the
error report and a diagnostic, and leaves no temporary file at all; or,
where the failure is of no consequence (a console write, a close of a
file only read), it succeeds. The calls are failed from the program's
first own call on, brk and the end excepted (see
Case.failable).

Rows for the faults that the sweep itself would not single out come
first: a directory that cannot be synced, a file system that cannot set
modes, one without hard links, and a backup that cannot be renamed into
place. With --rows-only only they run.

With --wrapper the program runs under WRAPPER (which must exec it), as
tests/tools/without_unnamed_files runs it on the way of a named
temporary file. Ends with status 0 when everything holds, and with 77
(skipped) where strace is not installed, unless LEXIMILL_REQUIRE_TOOLS
is set.
"""
import argparse
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import tempfile

EIO = 5
ENOSPC = 28
OLD = b"the old target\r\n"
OLDER = b"the older backup\r\n"
TEMPORARY = re.compile(r"LXM[0-9A-Z]{5}\.TMP")
CALL = re.compile(r"^([a-z_0-9]+)\(")


class Mode:
    def __init__(self, switch, source, target, keeps_backup):
        self.switch = switch
        self.source = source
        self.target = target
        self.backup = target + ".BAK"
        self.keeps_backup = keeps_backup


MODES = [
    Mode("/D", "ENGLISH.RAL", "ENGLISH.DAT", True),
    Mode("/C", "ENGLISH.DAT", "ENGLISH.RAL", True),
    Mode("/P", "ENGLISH.DAT", "ENGLISH.HTM", False),
]


class Sweep:
    def __init__(self, program, wrapper):
        self.command = ([wrapper] if wrapper else []) + [program]
        self.scratch = tempfile.mkdtemp(prefix="leximill-sweep-")
        self.failures = []

    def fail(self, what, why):
        self.failures.append(f"{what}: {why}")

    def directory(self):
        return tempfile.mkdtemp(dir=self.scratch)

    def lay(self, files):
        """A new directory holding `files` (name -> bytes)."""
        where = self.directory()
        for name, content in files.items():
            with open(os.path.join(where, name), "wb") as file:
                file.write(content)
        return where

    def run(self, where, arguments, injection=None, trace=None):
        command = list(self.command) + arguments
        if injection or trace:
            strace = ["strace", "-qq", "-o", trace or os.devnull]
            if injection:
                strace += ["-e", "inject=" + injection]
            command = strace + command
        return subprocess.run(command, cwd=where, stdin=subprocess.DEVNULL, capture_output=True, timeout=120)


def read_files(where):
    files = {}
    for name in os.listdir(where):
        path = os.path.join(where, name)
        if os.path.islink(path) or not os.path.isfile(path):
            files[name] = None
        else:
            with open(path, "rb") as file:
                files[name] = file.read()
    return files


def calls_of(trace_file):
    """The run's system calls in order, each as (name, its number among
    the calls of its name, the line)."""
    calls = []
    seen = {}
    with open(trace_file, encoding="latin-1") as trace:
        for line in trace:
            found = CALL.match(line)
            if not found:
                continue
            name = found.group(1)
            seen[name] = seen.get(name, 0) + 1
            calls.append((name, seen[name], line.rstrip("\n")))
    return calls


class Case:
    """One mode's files before a run and after an uninterrupted one."""

    def __init__(self, sweep, mode, sample_files, same_size=False):
        self.mode = mode
        self.old = OLD
        self.before = {mode.source: sample_files[mode.source], mode.target: OLD, mode.backup: OLDER}
        where = sweep.lay(self.before)
        done = sweep.run(where, [mode.switch, "english"])
        if done.returncode != 0:
            raise SystemExit(f"{mode.switch} does not run: {done.returncode} {done.stderr!r}")
        self.new = read_files(where)[mode.target]
        self.what = mode.switch
        if same_size:
            # The new file but for its last byte: the run reads the whole
            # target to tell them apart.
            self.old = self.new[:-1] + bytes([self.new[-1] ^ 1])
            self.before[mode.target] = self.old
            self.what += " over a target of the same size"
        trace = os.path.join(sweep.scratch, "trace" + mode.switch[1] + ("-same-size" if same_size else ""))
        sweep.run(sweep.lay(self.before), [mode.switch, "english"], trace=trace)
        self.calls = calls_of(trace)
        named = [index for index, (_, _, line) in enumerate(self.calls) if TEMPORARY.search(line)]
        # A kill as call `index` is entered may find a temporary name when
        # the call that made the first one has run and the one that ended
        # the last has not.
        self.window = (named[0] + 1, named[-1]) if named else (1, 0)

    def failable(self):
        """The calls that the error sweep fails: those from the program's
        first own call (its look at the standard streams) on, but brk,
        which the kernel never fails (it gives the old break back, and
        glibc takes another way to memory), and the end, which does not
        return. The C library's start-up before them cannot report a
        failure, and needs no file."""
        first = next(i for i, (name, _, _) in enumerate(self.calls) if name == "poll")
        return [i for i in range(first, len(self.calls)) if self.calls[i][0] not in ("brk", "exit_group")]

    def check_files(self, what, files, sweep, temporaries_allowed):
        """Checks the invariants; returns the temporary files left."""
        mode = self.mode
        left = [name for name in files if TEMPORARY.fullmatch(name)]
        others = set(files) - set(left) - {mode.source, mode.target, mode.backup}
        if others:
            sweep.fail(what, f"unexpected files {sorted(others)}")
        if files.get(mode.source) != self.before[mode.source]:
            sweep.fail(what, "the input changed")
        if files.get(mode.target) not in (self.old, self.new):
            sweep.fail(what, "the target is neither the old one nor the new one")
        backups = (OLDER, self.old) if mode.keeps_backup else (OLDER,)
        if files.get(mode.backup) not in backups:
            sweep.fail(what, "the backup is neither the older one nor the old target")
        if left and not temporaries_allowed:
            sweep.fail(what, f"temporary files left: {left}")
        return left

    def kill_at(self, sweep, index):
        name, number, line = self.calls[index]
        what = f"{self.what} killed at call {index + 1} ({line[:70]})"
        where = sweep.lay(self.before)
        done = sweep.run(where, [self.mode.switch, "english"], f"{name}:signal=KILL:when={number}")
        files = read_files(where)
        inside = self.window[0] <= index <= self.window[1]
        left = self.check_files(what, files, sweep, inside)
        if done.returncode == 0 and files.get(self.mode.target) != self.new:
            sweep.fail(what, "ended with 0 without the new target")
        shutil.rmtree(where)
        return bool(left)

    def fail_at(self, sweep, index, code):
        name, number, line = self.calls[index]
        what = f"{self.what} with {'EIO' if code == EIO else 'ENOSPC'} at call {index + 1} ({line[:70]})"
        where = sweep.lay(self.before)
        done = sweep.run(where, [self.mode.switch, "english"], f"{name}:error={code}:when={number}")
        files = read_files(where)
        self.check_files(what, files, sweep, False)
        target = files.get(self.mode.target)
        errors = done.stderr.decode("latin-1")
        in_place = "may not survive a power loss" in errors
        if done.returncode == 0:
            if target != self.new:
                sweep.fail(what, "ended with 0 without the new target")
            if self.mode.keeps_backup and files.get(self.mode.backup) != self.old and "warning:" not in errors:
                sweep.fail(what, "kept no backup, and gave no warning")
        elif done.returncode == code:
            if target != self.old and not in_place:
                sweep.fail(what, "failed, and the target is not the old one")
            if not errors:
                sweep.fail(what, "failed without a diagnostic")
        else:
            sweep.fail(what, f"ended with {done.returncode}, neither 0 nor the error's status {code}")
        shutil.rmtree(where)


def sample_files(sweep, sample):
    with open(sample, "rb") as file:
        language = file.read()
    where = sweep.lay({"ENGLISH.RAL": language})
    done = sweep.run(where, ["/D", "english"])
    if done.returncode != 0:
        raise SystemExit(f"the sample does not decompile: {done.returncode}")
    return read_files(where)


def rows(sweep, cases):
    """The faults that the sweep would not single out, each in a row."""
    d = cases[0]
    errors_of = lambda done: done.stderr.decode("latin-1")

    def row(what, case, injection, status, target, backup, errors=None):
        where = sweep.lay(case.before)
        done = sweep.run(where, [case.mode.switch, "english"], injection)
        files = read_files(where)
        if done.returncode != status:
            sweep.fail(what, f"status {done.returncode}, expected {status}: {errors_of(done)!r}")
        if files.get(case.mode.target) != target:
            sweep.fail(what, "the target is not as expected")
        if files.get(case.mode.backup) != backup:
            sweep.fail(what, "the backup is not as expected")
        if errors is not None and errors_of(done) != errors:
            sweep.fail(what, f"standard error {errors_of(done)!r}, expected {errors!r}")
        summary = f"Created {case.mode.target} with 720 language-prompts.\r\n".encode()
        report = f"\r\nError occured with : {case.mode.target}\r\n".encode()
        if not done.stdout.endswith(summary if status == 0 else report):
            sweep.fail(what, f"standard output ends {done.stdout[-60:]!r}")
        if [name for name in files if TEMPORARY.fullmatch(name)]:
            sweep.fail(what, "a temporary file was left")
        shutil.rmtree(where)

    for case in cases:
        mode = case.mode
        backup = OLD if mode.keeps_backup else OLDER
        # The second fsync is the directory's, once the new file is in place.
        row(f"{mode.switch}: the directory cannot be synced", case, "fsync:error=EIO:when=2", EIO, case.new, backup,
            f"{mode.target}: error: cannot sync its directory: Input/output error\n"
            f"{mode.target}: note: the new file is in place, but the system did not confirm its name on the disk: "
            "it may not survive a power loss\n")
        for name, code in (("ENOSYS", 38), ("EPERM", 1), ("ENOTSUP", 95)):
            row(f"{mode.switch}: fchmod fails with {name}, as on a file system without modes", case,
                f"fchmod:error={code}", 0, case.new, backup, "")
    for name, code in (("EPERM", 1), ("EMLINK", 31), ("EIO", EIO)):
        row(f"/D: link fails with {name}: the backup is a copy", d, f"link:error={code}", 0, d.new, OLD, "")
    # With a link for the backup, the first rename is the backup's.
    row("/D: the backup cannot be renamed into place: the older one stays", d, "rename:error=5:when=1", 0, d.new,
        OLDER, "ENGLISH.DAT: warning: could not keep the previous file as ENGLISH.DAT.BAK (system error 5); "
        "it was replaced without a backup\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("program")
    parser.add_argument("sample")
    parser.add_argument("--wrapper")
    parser.add_argument("--rows-only", action="store_true")
    options = parser.parse_args()
    if shutil.which("strace") is None:
        print("strace is not installed")
        return 1 if os.environ.get("LEXIMILL_REQUIRE_TOOLS") else 77
    sweep = Sweep(os.path.abspath(options.program), options.wrapper and os.path.abspath(options.wrapper))
    try:
        files = sample_files(sweep, options.sample)
        cases = [Case(sweep, mode, files) for mode in MODES]
        rows(sweep, cases)
        cases += [Case(sweep, mode, files, same_size=True) for mode in MODES]
        if not options.rows_only:
            with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
                for case in cases:
                    indices = case.failable()
                    kills = list(pool.map(lambda index: case.kill_at(sweep, index), range(len(case.calls))))
                    for code in (EIO, ENOSPC):
                        list(pool.map(lambda index: case.fail_at(sweep, index, code), indices))
                    window = case.window[1] - case.window[0] + 1
                    print(f"{case.what}: {len(case.calls)} system calls, each killed, the {len(indices)} from the program's first own call on each failed with EIO and with ENOSPC; "
                          f"{sum(kills)} kills left a temporary file, all inside the {window} calls where one has a name")
    finally:
        shutil.rmtree(sweep.scratch, ignore_errors=True)
    for failure in sweep.failures:
        print("FAILED:", failure)
    print(f"{len(sweep.failures)} failed" if sweep.failures else "every run kept the files whole")
    return 1 if sweep.failures else 0


if __name__ == "__main__":
    sys.exit(main())
