#!/usr/bin/env python3
"""Checks the release archive as a deployer receives it.

usage: check_archive.py ZIP TOP_FOLDER EXPECTED_FILE...

Unpacks ZIP into a temporary directory and fails unless it holds exactly the
expected files under TOP_FOLDER plus SHA256SUMS, and `sha256sum -c` accepts
every line of that SHA256SUMS for every other file.
"""
import os
import subprocess
import sys
import tempfile
import zipfile


def main():
    archive, top, expected = sys.argv[1], sys.argv[2], set(sys.argv[3:]) | {"SHA256SUMS"}
    failures = []
    with tempfile.TemporaryDirectory() as tmp, zipfile.ZipFile(archive) as z:
        names = {n for n in z.namelist() if not n.endswith("/")}
        wanted = {f"{top}/{n}" for n in expected}
        failures += [f"missing {n}" for n in sorted(wanted - names)]
        failures += [f"unexpected {n}" for n in sorted(names - wanted)]
        z.extractall(tmp)
        folder = os.path.join(tmp, top)
        if os.path.exists(os.path.join(folder, "SHA256SUMS")):
            listed = {line.split("  ", 1)[1].rstrip("\n") for line in open(os.path.join(folder, "SHA256SUMS"))}
            failures += [f"SHA256SUMS does not list {n}" for n in sorted(expected - listed - {"SHA256SUMS"})]
            check = subprocess.run(["sha256sum", "--strict", "-c", "SHA256SUMS"], cwd=folder,
                                   capture_output=True, text=True)
            if check.returncode != 0:
                failures.append("sha256sum -c: " + (check.stdout + check.stderr).strip())
    print(f"{archive}: {len(names)} files")
    for failure in failures:
        print(f"FAIL: {failure}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
