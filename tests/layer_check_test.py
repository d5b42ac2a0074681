#!/usr/bin/env python3
"""The layer check against its fixture (tests/fixtures/layers), whose files
break each rule once: it must name exactly these violations and fail.

    layer_check_test.py CHECK_LAYERS FIXTURE_DIR
"""
import subprocess
import sys

EXPECTED = {
    "low/reaches_up.h:4: low/ includes high/top.h, from high/ above it",
    "left/side.h:5: left/ includes right/other.h, from right/ beside it",
    "low/base.h:4: low/ uses the operating system directly; only high may",
    "right/other.h:7: right/ spells a command-line option; only high may",
}


def main(argv):
    check, fixture = argv[1], argv[2]
    run = subprocess.run([sys.executable, check, fixture, "--platform", "high", "--options", "high",
                          "low left|right high"], capture_output=True, text=True)
    found = {line for line in run.stdout.splitlines() if not line.startswith("check-layers:")}
    ok = run.returncode == 1 and found == EXPECTED
    if not ok:
        print(run.stdout + run.stderr)
        for line in sorted(EXPECTED - found):
            print("missing:", line)
        for line in sorted(found - EXPECTED):
            print("unexpected:", line)
        print("exit code", run.returncode, "(1 expected)")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
