"""Applies one-line edits of the engine's rules to a scratch copy of the tree, one at a time, and
reports which of them the test suite lets through.

    python tests/mutants/run.py                       every list in tests/mutants/*.txt
    python tests/mutants/run.py tests/mutants/deploy.txt --only mirror
    python tests/mutants/run.py --fuzz                also run the fixed-seed fuzz run per edit
    python tests/mutants/run.py --quick               the C++ tests alone (a first sort)
    python tests/mutants/run.py L --quick --shard 2/3 --scratch build/mutants/t2 --out /tmp/s2.txt
                                                      a third of a list in a second scratch tree,
                                                      its survivors written as a list to run again

A list holds blocks separated by blank lines; '#' starts a comment line:

    rule: a Mirror card's placement code is 6
    file: src/battle/catalogue.cpp
    from: return 6;
    to: return 2;

`from` must occur in the file exactly once, or `nth: K` picks its K-th occurrence (from 1).
`from` and `to` are taken whole after the first ': ', so they keep their inner spaces.
An edit that changes nothing a caller, a save or a battle shows carries `unseen: <why>`: it is
expected to pass the suite and is reported apart.

The scratch copy (build/mutants/tree by default) is the tracked and untracked files of this tree,
refreshed on each run, and is built once with every engine unit compiled alone, so that an edit
recompiles one file. Per edit: build (an edit that does not compile is reported as such), the C++
tests (the test binary, to its first failure; a test that runs past a time limit counts as caught,
as one that crashes does), then pytest stopping at the first failure: the few test files that caught
the latest edits first, alone, and when they pass the whole of it (spread over --jobs workers when
pytest-xdist is installed), then, with --fuzz, the fuzz run. The tree under test is never touched.

Exit status: 0 when every edit without `unseen` is caught, 1 when one survives or does not build,
2 on a bad list or an unedited tree that fails.
"""

import argparse
import glob
import os
import re
import shutil
import signal
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
KEYS = ("rule", "file", "from", "to", "nth", "unseen")
TIMEOUT = 300   # seconds for the C++ tests of one edit; pytest gets four times as long
CATCHERS = 6    # how many of the files that caught earlier edits run first, alone


class Edit:
    def __init__(self, where, fields):
        self.where = where
        self.rule = fields.get("rule", "")
        self.file = fields["file"]
        self.old = fields["from"]
        self.new = fields["to"]
        self.nth = int(fields.get("nth", "0"))
        self.unseen = fields.get("unseen")


def parse_list(path):
    edits, block, start = [], {}, 0

    def close(lineno):
        nonlocal block
        if not block:
            return
        missing = [k for k in ("rule", "file", "from", "to") if k not in block]
        if missing:
            raise SystemExit(f"{path}:{start}: missing {', '.join(missing)}")
        edits.append(Edit(f"{os.path.relpath(path, ROOT)}:{start}", block))
        block = {}

    with open(path, encoding="utf-8") as f:
        for lineno, raw in enumerate(f, 1):
            line = raw.rstrip("\n")
            if not line.strip():
                close(lineno)
                continue
            if line.lstrip().startswith("#"):
                continue
            key, sep, value = line.partition(": ")
            if not sep and line.endswith(":"):
                key, value = line[:-1], ""
            elif not sep:
                raise SystemExit(f"{path}:{lineno}: expected 'key: value'")
            if key not in KEYS:
                raise SystemExit(f"{path}:{lineno}: unknown key {key!r}")
            if key in block:
                raise SystemExit(f"{path}:{lineno}: {key} given twice")
            if not block:
                start = lineno
            block[key] = value
        close(lineno + 1 if block else 0)
    return edits


def apply(text, edit):
    """The file's text with the edit made, or an error naming why it cannot be."""
    count = text.count(edit.old)
    if count == 0:
        return None, "'from' is not in the file"
    if edit.nth == 0 and count > 1:
        return None, f"'from' occurs {count} times; give nth"
    k = max(edit.nth, 1)
    if k > count:
        return None, f"nth {k} but 'from' occurs {count} times"
    at = -1
    for _ in range(k):
        at = text.index(edit.old, at + 1)
    return text[:at] + edit.new + text[at + len(edit.old):], None


def run(cmd, cwd, env=None, log=None, timeout=None):
    try:
        out = subprocess.run(cmd, cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                             timeout=timeout)
    except subprocess.TimeoutExpired as t:
        # An edit that makes a test loop for good is caught by it.
        out = subprocess.CompletedProcess(cmd, 124, (t.stdout or b"").decode(errors="replace") + "\ntimed out")
    if log is not None:
        with open(log, "a", encoding="utf-8") as f:
            f.write(f"$ {' '.join(cmd)}\n{out.stdout}\n")
    return out.returncode, out.stdout


def sync(tree):
    """Refreshes the scratch copy from this tree's tracked and untracked files, keeping its build."""
    files = subprocess.run(["git", "ls-files", "-z", "--cached", "--others", "--exclude-standard"], cwd=ROOT,
                           stdout=subprocess.PIPE, check=True).stdout.split(b"\0")
    wanted = {f.decode() for f in files if f}
    # A file gone from the tree goes from the copy too: the build globs its sources.
    for top, dirs, names in os.walk(tree):
        rel_top = os.path.relpath(top, tree)
        if rel_top == "build" or rel_top.startswith("build" + os.sep):
            dirs[:] = []
            continue
        for name in names:
            rel = os.path.normpath(os.path.join(rel_top, name))
            if rel not in wanted and rel != "mutants.log":
                os.remove(os.path.join(top, name))
    for rel in sorted(wanted):
        src, dst = os.path.join(ROOT, rel), os.path.join(tree, rel)
        if not os.path.isfile(src):
            continue
        if os.path.isfile(dst):
            with open(src, "rb") as a, open(dst, "rb") as b:
                if a.read() == b.read():
                    continue
        os.makedirs(os.path.dirname(dst), exist_ok=True)
        # A fresh time, not the source's: a file edited before the last build reads as older than
        # its object, and ninja would not rebuild it.
        shutil.copyfile(src, dst)
        shutil.copymode(src, dst)


class Suite:
    def __init__(self, tree, jobs, fuzz, quick, log):
        self.tree, self.jobs, self.fuzz, self.quick, self.log = tree, jobs, fuzz, quick, log
        self.build = os.path.join(tree, "build", "mutants")
        self.env = dict(os.environ, PYTHONPATH=self.build, PYTHONDONTWRITEBYTECODE="1")
        self.catchers = []  # test files that caught earlier edits, the latest first
        try:
            import xdist  # noqa: F401
            self.xdist = jobs > 1
        except ImportError:
            self.xdist = False

    def configure(self):
        code, out = run(["cmake", "-S", self.tree, "-B", self.build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                         "-DKOBRANT_TESTS=ON", "-DKOBRANT_MODULE=ON", "-DKOBRANT_UNITY=OFF",
                         f"-DPython_EXECUTABLE={sys.executable}"], self.tree, log=self.log)
        if code:
            raise SystemExit(f"cmake failed:\n{out[-3000:]}")

    def compile(self, whole=False):
        # The C++ tests alone need no module.
        targets = ["kobrant_tests"] if self.quick and not whole else ["kobrant_tests", "kobrant"]
        code, out = run(["ninja", "-C", self.build, "-j", str(self.jobs), *targets], self.tree, log=self.log)
        return code == 0, out

    def test(self):
        """None when the suite passes, else the first failure's name."""
        # The test binary itself, stopping at its first failure: the whole of it runs in seconds,
        # where ctest starts a process per test.
        code, out = run([os.path.join(self.build, "kobrant_tests"), "--gtest_fail_fast", "--gtest_brief=1"],
                        self.tree, log=self.log, timeout=TIMEOUT)
        if code:
            failed = re.findall(r"^\[  FAILED  \] (\S+)", out, re.M)
            return "ctest " + (failed[0] if failed else "timed out" if code == 124 else f"exit {code} (see log)")
        if self.quick:
            return None
        # The files that caught the last edits go first, alone: a failure there fails the whole
        # suite too, and most edits of one list are caught by a few files. Only what passes them
        # runs the whole suite.
        if self.catchers:
            failed = self.pytest(self.catchers[:CATCHERS], False)
            if failed:
                return failed
        return self.pytest(["tests/py"], self.xdist) or self.fuzz_run()

    def pytest(self, paths, spread):
        cmd = [sys.executable, "-m", "pytest", "-x", "-q", "-p", "no:cacheprovider", *paths]
        if spread:
            cmd[3:3] = ["-n", str(self.jobs)]
        code, out = run(cmd, self.tree, env=self.env, log=self.log, timeout=TIMEOUT * 4)
        if not code:
            return None
        failed = re.findall(r"^(?:FAILED|ERROR) (\S+)", out, re.M)
        if failed:
            where = failed[0].split("::")[0]
            if where in self.catchers:
                self.catchers.remove(where)
            self.catchers.insert(0, where)
        return "pytest " + (failed[0] if failed else "(see log)")

    def fuzz_run(self):
        if self.fuzz:
            code, out = run([sys.executable, "tests/fuzz/run.py", "--jobs", str(self.jobs)], self.tree,
                            env=self.env, log=self.log)
            if code:
                return "fuzz"
        return None


def stop(signum, frame):
    # A run stopped mid-edit restores the edited file on its way out (the finally around each edit).
    raise SystemExit(128 + signum)


def main():
    signal.signal(signal.SIGTERM, stop)
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("lists", nargs="*", help="edit lists (default: tests/mutants/*.txt)")
    ap.add_argument("--only", help="only the edits whose rule or file matches this regular expression")
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    ap.add_argument("--scratch", default=os.path.join(ROOT, "build", "mutants", "tree"))
    ap.add_argument("--fuzz", action="store_true", help="also run the fuzz run for each edit")
    ap.add_argument("--quick", action="store_true",
                    help="the C++ tests alone: a first sort; what passes them still needs the whole suite")
    ap.add_argument("--no-baseline", action="store_true", help="skip the run of the unedited suite")
    ap.add_argument("--check", action="store_true", help="only check that every edit applies")
    ap.add_argument("--shard", help="K/N: only every N-th edit from the K-th (from 1), to spread a list over "
                    "several scratch trees (each its own --scratch)")
    ap.add_argument("--out", help="also write the survivors, as list blocks, to this file")
    args = ap.parse_args()

    lists = args.lists or sorted(glob.glob(os.path.join(HERE, "*.txt")))
    edits = [e for path in lists for e in parse_list(path)]
    if args.only:
        pat = re.compile(args.only)
        edits = [e for e in edits if pat.search(e.rule) or pat.search(e.file)]
    if args.shard:
        k, _, n = args.shard.partition("/")
        if not (k.isdigit() and n.isdigit() and 1 <= int(k) <= int(n)):
            raise SystemExit(f"--shard {args.shard!r}: expected K/N with 1 <= K <= N")
        edits = edits[int(k) - 1::int(n)]
    bad = []
    for e in edits:
        path = os.path.join(ROOT, e.file)
        if not os.path.isfile(path):
            bad.append(f"{e.where}: no file {e.file}")
            continue
        with open(path, encoding="utf-8") as f:
            _, err = apply(f.read(), e)
        if err:
            bad.append(f"{e.where}: {e.file}: {err}")
    if bad:
        print("\n".join(bad))
        return 2
    if args.check:
        print(f"{len(edits)} edits apply")
        return 0

    tree = os.path.abspath(args.scratch)
    os.makedirs(tree, exist_ok=True)
    log = os.path.join(tree, "mutants.log")
    open(log, "w").close()
    sync(tree)
    suite = Suite(tree, args.jobs, args.fuzz, args.quick, log)
    suite.configure()
    ok, out = suite.compile()
    if not ok:
        print(f"the unedited tree does not build:\n{out[-3000:]}")
        return 2
    if not args.no_baseline:
        failed = suite.test()
        if failed:
            print(f"the unedited tree fails its own suite: {failed} (log: {log})")
            return 2

    survived, unseen_caught, broken = [], [], []
    for n, e in enumerate(edits, 1):
        path = os.path.join(tree, e.file)
        with open(path, encoding="utf-8") as f:
            original = f.read()
        edited, _ = apply(original, e)
        t0 = time.time()
        try:
            with open(path, "w", encoding="utf-8") as f:
                f.write(edited)
            ok, out = suite.compile()
            verdict = suite.test() if ok else None
        finally:
            with open(path, "w", encoding="utf-8") as f:
                f.write(original)
        if not ok:
            status = "NO BUILD"
            broken.append(e)
        elif verdict is None:
            status = "unseen" if e.unseen else "SURVIVED"
            if not e.unseen:
                survived.append(e)
        else:
            status = f"caught: {verdict}"
            if e.unseen:
                unseen_caught.append(e)
        print(f"[{n}/{len(edits)}] {status} | {e.where} {e.rule} ({time.time() - t0:.0f} s)", flush=True)
    suite.compile(whole=True)  # leave the scratch build matching the tree
    if args.out:
        with open(args.out, "w", encoding="utf-8") as f:
            for e in survived + broken:
                f.write(f"# {e.where} {'NO BUILD' if e in broken else 'SURVIVED'}\nrule: {e.rule}\nfile: {e.file}\n"
                        f"from: {e.old}\nto: {e.new}\n" + (f"nth: {e.nth}\n" if e.nth else "") + "\n")

    print(f"\n{len(edits)} edits: {len(survived)} survived, {len(broken)} do not build")
    for e in survived:
        print(f"  SURVIVED {e.where}: {e.rule}\n    {e.file}: {e.old!r} -> {e.new!r}")
    for e in broken:
        print(f"  NO BUILD {e.where}: {e.rule}")
    for e in unseen_caught:
        print(f"  marked unseen but caught {e.where}: {e.rule}")
    return 1 if survived or broken else 0


if __name__ == "__main__":
    sys.exit(main())
