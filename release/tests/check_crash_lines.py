#!/usr/bin/env python3
"""Reads a crash address as a deployer's report gives it, and fails unless it
resolves to a function of ours with its source file and line.

usage: check_crash_lines.py TOOL_PREFIX SOURCE_TREE BIN_DIR DEBUG_DIR BINARY...

For each BINARY (as shipped, stripped) and one function of ours in it (a DLL's
first export that is not a COM server entry, an EXE's main): the function's offset in the module (what Windows' event log calls the fault
offset) is taken from the debug file's symbols; then, with only the binary
and its .debug file side by side, as docs/deploying.md tells the reader to
do, `addr2line -f -e BINARY <image base + offset>` must name FUNCTION and a
line of a file that exists below SOURCE_TREE.
"""
import os
import re
import shutil
import sys
import tempfile

import mingw_tools
from mingw_tools import run


def image_base(binary):
    return int(re.search(r"^ImageBase\s+([0-9a-f]+)", run("objdump", "-p", binary), re.M).group(1), 16)


def probed_function(binary):
    if binary.endswith(".exe"):
        return "main"
    table = run("objdump", "-p", binary).split("[Ordinal/Name Pointer] Table", 1)[-1]
    # The module's own entries, not the COM server's (DllGetClassObject...).
    names = [n for n in re.findall(r"^\s+\[\s*\d+\] (\S+)", table, re.M) if not n.startswith("Dll")]
    return names[0] if names else None


def symbol_address(debug_file, function):
    for address, kind, name in mingw_tools.symbols(debug_file):
        if kind in ("T", "t") and name in ("_" + function, function):  # x86 C names start with _
            return int(address, 16)
    return None


def main():
    mingw_tools.PREFIX, source_tree, bin_dir, debug_dir, binaries = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5:]
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        for binary in binaries:
            shutil.copy(os.path.join(bin_dir, binary), tmp)
            shutil.copy(os.path.join(debug_dir, binary + ".debug"), tmp)
            shipped = os.path.join(tmp, binary)
            base = image_base(shipped)
            function = probed_function(shipped)
            address = symbol_address(os.path.join(tmp, binary + ".debug"), function)
            if address is None:
                failures.append(f"{binary}: no symbol {function} in its debug file")
                continue
            offset = address - base + 4  # inside the function, past its first instruction
            name, place = run("addr2line", "-f", "-e", shipped, hex(base + offset)).splitlines()[:2]
            print(f"{binary} +{offset:#x}: {name} at {place}")
            path, _, line = place.rpartition(":")
            path = os.path.normpath(path)
            if name != function:
                failures.append(f"{binary} +{offset:#x} names {name!r}, not {function!r}")
            if not line.split()[0].isdigit() or int(line.split()[0]) == 0:
                failures.append(f"{binary} +{offset:#x}: no line ({place})")
            elif os.path.isabs(path) or not os.path.isfile(os.path.join(source_tree, path)):
                failures.append(f"{binary} +{offset:#x}: {path} is not a file of the source tree")
    for failure in failures:
        print(f"FAIL: {failure}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
