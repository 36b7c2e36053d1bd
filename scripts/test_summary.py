#!/usr/bin/env python3
"""Prints the test run's summary from the test runner's JUnit report: one line per test program
(passed, failed and skipped counts, and its tests' times added up: they run side by side, so the
sum is more than the run took), the skipped tests under their reason, every failed test with the
end of its output, and a total with the run's wall time.

    test_summary.py REPORT.xml TESTS.json [WALL_SECONDS [RUNNER.log]]

REPORT.xml is what `ctest --output-junit` wrote; TESTS.json is `ctest --show-only=json-v1`, which
says which program runs each test (the report names only the tests); RUNNER.log is what ctest
printed, which alone says how a failed test ended (a crash, a time-out). The exit code is 0 when the
report holds no failure, 1 when it does, 2 when it cannot be read: the caller still takes the
runner's own exit code as the verdict, this one only guards against a report that says less.
"""

import json
import os
import re
import sys
import xml.etree.ElementTree as ElementTree

# A failing test's output is cut to its last lines: the assertion and the crash are at the end.
FAILURE_TAIL_LINES = 60

# GoogleTest's framing of a one-test run, which says nothing about the failure.
BOILERPLATE = re.compile(
    r"^(Running main\(\) from |Note: Google Test filter = |\[==========\]|\[----------\]|"
    r"\[  PASSED  \] 0 tests|\[  FAILED  \] \d+ tests?, listed below| *\d+ FAILED TESTS?$|\s*$|"
    r"\[  FAILED  \] .*[^)]$)")  # the closing list names the failed test again, without its time

# ctest's line for a finished test: "3/9 Test #12: Name .....***Failed    0.02 sec".
RUNNER_LINE = re.compile(r"^\s*\d+/\d+ Test\s+#\d+: (.*?) \.+\s*(.*?)\s+[\d.]+ sec\s*$")


def program_of(test):
    """The program a test runs: the file name of its command's first word for the test programs,
    else the first part of its dotted name (the scripted checks are programs of their own)."""
    command = test.get("command") or []
    if command:
        exe = os.path.basename(command[0])
        if exe.startswith("test_"):
            return exe[len("test_"):]
    return test["name"].split(".", 1)[0]


def timeout_of(test):
    for prop in test.get("properties", []):
        if prop.get("name") == "TIMEOUT":
            return float(prop.get("value") or 0)
    return 0.0


def read_listing(path):
    """Each test's program and time limit, by test name, in the runner's order."""
    with open(path, encoding="utf-8") as f:
        listing = json.load(f)
    return {t["name"]: (program_of(t), timeout_of(t)) for t in listing.get("tests", [])}


def skip_reason(output):
    """What a skipped test said: GoogleTest's message after "Skipped", else its last line (a
    script that exits with the skip code says why last)."""
    lines = output.splitlines()
    for i, line in enumerate(lines):
        if line.rstrip().endswith(": Skipped"):
            said = []
            for follow in lines[i + 1:]:
                if follow.startswith("[  SKIPPED ]") or follow.startswith("[       OK ]"):
                    break
                said.append(follow.strip())
            reason = " ".join(s for s in said if s)
            if reason:
                return reason
    rest = [l.strip() for l in lines if l.strip() and not l.startswith("[")]
    return rest[-1] if rest else "no reason given"


def endings(path):
    """How each test ended, by name, from the runner's log: "Failed", "Subprocess aborted",
    "SegFault", "Timeout", ... (a missing log gives nothing)."""
    found = {}
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            for line in f:
                m = RUNNER_LINE.match(line)
                if m:
                    found[m.group(1)] = m.group(2).replace("***Exception:", "").replace("***", "").strip()
    except OSError:
        pass
    return found


def tail(text, count):
    lines = [l for l in text.rstrip().splitlines() if not BOILERPLATE.match(l)]
    if len(lines) <= count:
        return lines
    return ["... (" + str(len(lines) - count) + " lines before)"] + lines[-count:]


def main(argv):
    if len(argv) < 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    try:
        cases = list(ElementTree.parse(argv[1]).getroot().iter("testcase"))
        listing = read_listing(argv[2])
    except (OSError, ElementTree.ParseError, ValueError, KeyError) as e:
        print("test summary: cannot read the report: " + str(e), file=sys.stderr)
        return 2
    wall = float(argv[3]) if len(argv) > 3 else None
    ended = endings(argv[4]) if len(argv) > 4 else {}

    order = []  # programs in the order the runner lists them
    for program, _ in listing.values():
        if program not in order:
            order.append(program)
    rows = {}
    skipped = {}  # (program, reason) -> test names
    failed = []
    for case in cases:
        name = case.get("name", "?")
        program, timeout = listing.get(name, (name.split(".", 1)[0], 0.0))
        if program not in rows:
            rows[program] = {"passed": 0, "failed": 0, "skipped": 0, "seconds": 0.0}
            if program not in order:
                order.append(program)
        row = rows[program]
        seconds = float(case.get("time") or 0)
        row["seconds"] += seconds
        out = case.find("system-out")
        output = out.text if out is not None and out.text else ""
        status = case.get("status", "")
        skip = case.find("skipped")
        skip_message = skip.get("message", "") if skip is not None else ""
        # A test the runner could not start is "not run" too, but it counts as failed.
        could_not_run = status == "notrun" and not skip_message.startswith("SKIP_")
        if case.find("failure") is not None or status == "fail" or could_not_run:
            row["failed"] += 1
            if could_not_run:
                why = "not run: " + skip_message
            elif timeout > 0 and seconds >= timeout:
                why = "timed out after {:.0f} s".format(timeout)
            else:
                why = ended.get(name, "failed") + ", {:.1f} s".format(seconds)
            failed.append((program, name, why, output))
        elif status in ("notrun", "disabled"):
            row["skipped"] += 1
            reason = "disabled" if status == "disabled" else skip_reason(output)
            skipped.setdefault((program, reason), []).append(name)
        else:
            row["passed"] += 1

    width = max([len(p) for p in rows] + [7])
    print("  {:<{w}}  {:<36} {:>10}".format("program", "tests", "test time", w=width))
    for program in order:
        if program not in rows:
            continue
        row = rows[program]
        counts = str(row["passed"]) + " passed"
        if row["failed"]:
            counts += ", " + str(row["failed"]) + " failed"
        if row["skipped"]:
            counts += ", " + str(row["skipped"]) + " skipped"
        print("  {:<{w}}  {:<36} {:>8.1f} s".format(program, counts, row["seconds"], w=width))

    for (program, reason), names in skipped.items():
        print("\nskipped in " + program + " (" + str(len(names)) + "): " + reason)
        for name in names:
            print("    " + name)
    for program, name, why, output in failed:
        print("\n---- FAILED " + program + "  " + name + " (" + why + ") ----")
        for line in tail(output, FAILURE_TAIL_LINES) or ["(no output)"]:
            print("  " + line)

    total = {k: sum(r[k] for r in rows.values()) for k in ("passed", "failed", "skipped")}
    count = sum(total.values())
    line = "\n{} tests in {} programs: {} passed, {} failed, {} skipped".format(
        count, len(rows), total["passed"], total["failed"], total["skipped"])
    if wall is not None:
        line += " in {:.1f} s".format(wall)
    print(line)
    if failed:
        print("FAILED: " + ", ".join(name for _, name, _, _ in failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
