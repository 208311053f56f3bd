#!/usr/bin/env python3
"""bench/compare end to end in its quick mode on the embedded engine, with the
programs of this build tree: the table and the chart appear, the databases
are gone afterwards, and a wrong option is refused with a message.

    compare_script_test.py <bench/compare> <folder of the programs>

Exits 77 (a skip) when gnuplot is missing.
"""

import os
import shutil
import subprocess
import sys
import tempfile

SKIP = 77


def check(condition, message):
    if not condition:
        print("FAILED: " + message, file=sys.stderr)
        sys.exit(1)


def main():
    script, bin_dir = sys.argv[1], sys.argv[2]
    if not shutil.which("gnuplot"):
        print("gnuplot is not installed (scripts/bootstrap installs it): skipping the comparison script's test")
        return SKIP
    scratch = tempfile.mkdtemp(prefix="zibcomparetest-")
    try:
        temp, out = os.path.join(scratch, "tmp"), os.path.join(scratch, "out")
        os.mkdir(temp)
        env = dict(os.environ, TMPDIR=temp)

        refused = subprocess.run([script, "--engines", "elsewhere", "--bin-dir", bin_dir], env=env,
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        check(refused.returncode == 2 and "unknown engine" in refused.stderr,
              "a wrong engine is refused with a message: %d %s" % (refused.returncode, refused.stderr))

        result = subprocess.run([script, "--quick", "--engines", "embedded", "--bin-dir", bin_dir, "--out", out],
                                env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        print(result.stdout)
        check(result.returncode == 0, "the comparison runs (exit status %d)" % result.returncode)

        with open(os.path.join(out, "compare.md")) as f:
            table = [line for line in f if line.startswith("| embedded ")]
        measures = [line.split("|")[2].strip() for line in table]
        check(measures == ["full read, own types", "full read, all WSTR", "INSERT loop", "procedure loop",
                           "rowset memory"], "one Markdown row for each measure: %s" % measures)
        for line in table:
            ratio = line.split("|")[10].strip()
            check(ratio.endswith("x") and float(ratio[:-1]) > 0, "a ratio in every row: " + line)
        with open(os.path.join(out, "compare.png"), "rb") as f:
            check(f.read(8) == b"\x89PNG\r\n\x1a\n", "compare.png is a PNG image")
        check(os.listdir(temp) == [], "no database left behind: %s" % os.listdir(temp))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
