#!/usr/bin/env python3
"""The compile database clang-tidy analyses: one entry per source file, and
only the files that changed since they last passed.

usage: tidy_database.py BUILD_DIR OUT_DIR
       tidy_database.py --passed OUT_DIR

The native tree compiles some sources twice: into their library and again
into a fuzz target, so that libFuzzer sees their branches. clang-tidy would
analyse such a file once per entry; the entry kept is the library's (the
first without -fsanitize=fuzzer), or the first when every entry has it.

A file is left out when it passed before exactly as it is now: the same
compile command, the same contents of the file and of every header it
includes (ninja's record of the compilation), the same .clang-tidy and the
same clang-tidy. The first form writes OUT_DIR/compile_commands.json and the
fingerprints of what it lists; `--passed OUT_DIR`, after a clean run, keeps
those fingerprints in OUT_DIR/passed/. A file ninja has no record of is
always analysed.
"""
import hashlib
import json
import os
import re
import shlex
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def usage():
    print("\n".join(__doc__.strip().splitlines()[3:5]), file=sys.stderr)
    return 2


def header_records(build_dir):
    """Every object's sources and headers, as ninja recorded its compilation."""
    dump = subprocess.run(["ninja", "-C", build_dir, "-t", "deps"], capture_output=True, text=True,
                          check=True).stdout
    records, current = {}, None
    for line in dump.splitlines():
        if line.startswith("    "):
            if current is not None:
                records[current].append(line.strip())
        elif line.strip():
            output, _, state = line.partition(": #deps")
            current = output if "(VALID)" in state else None
            if current is not None:
                records[current] = []
    return records


def output_of(entry):
    command = shlex.split(entry.get("command") or " ".join(entry.get("arguments", [])))
    return command[command.index("-o") + 1] if "-o" in command else None


def tool_fingerprint():
    digest = hashlib.sha256()
    digest.update(subprocess.run(["clang-tidy", "--version"], capture_output=True, check=True).stdout)
    with open(os.path.join(ROOT, ".clang-tidy"), "rb") as f:
        digest.update(f.read())
    return digest.hexdigest()


def file_digest(path, known):
    if path not in known:
        try:
            with open(path, "rb") as f:
                known[path] = hashlib.sha256(f.read()).hexdigest()
        except OSError:
            known[path] = "missing"
    return known[path]


def fingerprint(entry, headers, tool, known):
    digest = hashlib.sha256()
    digest.update(tool.encode())
    digest.update(json.dumps(entry, sort_keys=True).encode())
    for path in sorted(headers):
        path = os.path.normpath(os.path.join(entry["directory"], path))
        digest.update(f"{path}\0{file_digest(path, known)}\0".encode())
    return digest.hexdigest()


def write_database(build_dir, out_dir):
    with open(os.path.join(build_dir, "compile_commands.json"), encoding="utf-8") as f:
        entries = json.load(f)
    chosen = {}
    for entry in entries:
        path = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
        command = entry.get("command") or " ".join(entry.get("arguments", []))
        fuzz = "-fsanitize=fuzzer" in command
        if path not in chosen or (chosen[path][0] and not fuzz):
            chosen[path] = (fuzz, entry)

    records, tool, known = header_records(build_dir), tool_fingerprint(), {}
    passed_dir = os.path.join(out_dir, "passed")
    listed, fingerprints, unchanged = [], [], 0
    for _, entry in chosen.values():
        headers = records.get(output_of(entry) or "")
        key = fingerprint(entry, headers, tool, known) if headers else None
        if key and os.path.exists(os.path.join(passed_dir, key)):
            unchanged += 1
            continue
        listed.append(entry)
        if key:
            fingerprints.append(key)
    os.makedirs(out_dir, exist_ok=True)
    with open(os.path.join(out_dir, "compile_commands.json"), "w", encoding="utf-8") as f:
        json.dump(listed, f, indent=1)
    with open(os.path.join(out_dir, "listed_fingerprints"), "w", encoding="utf-8") as f:
        f.write("".join(key + "\n" for key in fingerprints))
    print(f"tidy database: {len(listed)} files to analyse, {unchanged} unchanged since they passed "
          f"({len(entries)} compile commands)")
    return 0


def keep_passed(out_dir):
    passed_dir = os.path.join(out_dir, "passed")
    os.makedirs(passed_dir, exist_ok=True)
    with open(os.path.join(out_dir, "listed_fingerprints"), encoding="utf-8") as f:
        for key in f.read().split():
            if re.fullmatch(r"[0-9a-f]{64}", key):
                open(os.path.join(passed_dir, key), "w").close()
    return 0


def main():
    args = sys.argv[1:]
    if len(args) == 2 and args[0] == "--passed":
        return keep_passed(args[1])
    if len(args) == 2 and not args[0].startswith("-"):
        return write_database(*args)
    return usage()


if __name__ == "__main__":
    sys.exit(main())
