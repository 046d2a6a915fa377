#!/usr/bin/env python3
"""Writes a compile database with one entry per source file, for clang-tidy.

usage: tidy_database.py BUILD_DIR OUT_DIR

The native tree compiles some sources twice: into their library and again
into a fuzz target, so that libFuzzer sees their branches. clang-tidy would
analyse such a file once per entry; the entry kept is the library's (the
first without -fsanitize=fuzzer), or the first when every entry has it.
"""
import json
import os
import sys


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    build_dir, out_dir = sys.argv[1:]
    with open(os.path.join(build_dir, "compile_commands.json"), encoding="utf-8") as f:
        entries = json.load(f)
    chosen = {}
    for entry in entries:
        path = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
        command = entry.get("command") or " ".join(entry.get("arguments", []))
        fuzz = "-fsanitize=fuzzer" in command
        if path not in chosen or (chosen[path][0] and not fuzz):
            chosen[path] = (fuzz, entry)
    os.makedirs(out_dir, exist_ok=True)
    with open(os.path.join(out_dir, "compile_commands.json"), "w", encoding="utf-8") as f:
        json.dump([entry for _, entry in chosen.values()], f, indent=1)
    print(f"tidy database: {len(chosen)} files of {len(entries)} entries")
    return 0


if __name__ == "__main__":
    sys.exit(main())
