#!/usr/bin/env python3
"""Fails unless docs/third-party-notices.txt has a section for every library
linked into the shipped binaries.

usage: check_notices.py TOOL_PREFIX NOTICES SOURCE_TREE DEBUG_FILE...

What a binary links is read from its debug file: the compilation units its
DWARF names, and its symbols (for libraries built without debug information).
A compilation unit that is neither a file of SOURCE_TREE nor of a library
known below fails too: a new library needs its notice and a line here.
"""
import os
import re
import sys

import mingw_tools
from mingw_tools import run

# notice section ("== <name>"), compilation-unit path, symbol name (x86 C
# names start with an underscore, x64 ones do not)
LIBRARIES = [
    ("pugixml", r"/pugixml-[^/]*/src/", r"pugi"),
    ("minizip", r"/contrib/minizip/", None),
    ("zlib", r"/zlib-[^/]*/(?!contrib/)", r"^_?(deflate|inflate)$"),
    ("libharu", r"/libharu", r"^_?HPDF_New$"),
    ("GCC run-time libraries", r"/libgcc/|/libstdc\+\+-v3/", r"^_?__cxa_|^_?_Unwind_|^_?__gxx_personality"),
    ("MinGW-w64 run-time", r"mingw-w64-crt/", None),
]


def compilation_units(debug_file):
    dump = run("objdump", "--dwarf=info", "--dwarf-depth=1", debug_file)
    units = []
    for unit in dump.split("DW_TAG_compile_unit")[1:]:
        name = re.search(r"DW_AT_name\s*:\s*(?:\(indirect[^)]*\):\s*)?(.+)$", unit.split("DW_TAG", 1)[0], re.M)
        if name:
            units.append(name.group(1).strip())
    return units


def main():
    mingw_tools.PREFIX, notices, source_tree, debug_files = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
    sections = [line[3:] for line in open(notices, encoding="utf-8") if line.startswith("== ")]
    failures = []
    for debug_file in debug_files:
        linked = set()
        for unit in compilation_units(debug_file):
            known = [name for name, path, _ in LIBRARIES if re.search(path, unit)]
            if known:
                linked.update(known)
            elif not os.path.isfile(os.path.join(source_tree, os.path.normpath(unit))):
                failures.append(f"{os.path.basename(debug_file)}: {unit} is of no known library")
        symbols = [name for _, _, name in mingw_tools.symbols(debug_file)]
        for name, _, symbol in LIBRARIES:
            if symbol and any(re.search(symbol, s) for s in symbols):
                linked.add(name)
        print(f"{os.path.basename(debug_file)}: {', '.join(sorted(linked))}")
        for name in sorted(linked):
            if not any(section.startswith(name) for section in sections):
                failures.append(f"{os.path.basename(debug_file)} links {name}, which has no section in {notices}")
    for failure in failures:
        print(f"FAIL: {failure}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
