#!/usr/bin/env python3
"""Checks a built Windows binary's export and import tables.

usage: check_binary.py [--arch win32|win64] [--version V] [--shipped DEBUG_FILE] BINARY [DEF_FILE]

Fails when the binary is not of the architecture (--arch: win32, PE32 i686,
the default; win64, PE32+ x86-64), when an export of the .def file is
missing, when any export is decorated (stdcall "@N" or C++ "?" names), when
the binary imports a DLL that is not part of Windows itself, when it carries
no version resource (or, with --version, one that does not name version V)
or none naming the commit it was built from, or when its header lacks a flag
of the image flags below. With --shipped it also fails when the binary still
carries debug sections or its debug link
does not name DEBUG_FILE and its checksum.
"""
import argparse
import os
import re
import subprocess
import sys
import zlib

# DLLs every Windows installation carries; anything else would have to ship.
SYSTEM_DLLS = {
    "kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll", "shell32.dll",
    "ole32.dll", "oleaut32.dll", "uuid.dll", "comdlg32.dll", "comctl32.dll",
    "winspool.drv", "ws2_32.dll", "wsock32.dll", "gdiplus.dll", "shlwapi.dll",
    "version.dll", "msvcrt.dll", "ntdll.dll",
}

# The architectures, as objdump names their file format.
FILE_FORMATS = {"win32": ("pei-i386", "PE32 i386"), "win64": ("pei-x86-64", "PE32+ x86-64")}


# DllCharacteristics every image carries: loaded at a random address
# (relocations kept) and data never executed. A 32-bit image also holds no
# structured exception handler (GCC unwinds with DWARF tables there), so none
# may be registered; a 64-bit one unwinds through its .pdata tables, which is
# structured exception handling, so it is not marked.
IMAGE_FLAGS = {0x0040: "DYNAMIC_BASE", 0x0100: "NX_COMPAT"}
IMAGE_FLAGS_OF_ARCH = {"win32": {0x0400: "NO_SEH"}, "win64": {}}


def def_exports(path):
    names, in_exports = [], False
    for line in open(path, encoding="utf-8"):
        line = line.split(";", 1)[0].strip()
        if not line:
            continue
        if line.upper() == "EXPORTS":
            in_exports = True
            continue
        if re.match(r"^(LIBRARY|NAME|DESCRIPTION|HEAPSIZE|STACKSIZE|SECTIONS|VERSION)\b", line, re.I):
            in_exports = False
            continue
        if in_exports:
            name = line.split()[0].split("=")[0].strip('"')
            names.append(name)
    return names


def objdump(*args):
    env = dict(os.environ, LC_ALL="C")  # the tables are parsed in English
    # This objdump reads both PE32 and PE32+.
    return subprocess.run(["x86_64-w64-mingw32-objdump", *args],
                          check=True, capture_output=True, text=True, env=env).stdout


def version_strings(data):
    """The values of the version resource's string table, by key."""
    text = data.decode("utf-16-le", errors="replace")  # .rsrc is 4-aligned
    return dict(re.findall(r"(FileVersion|ProductVersion|Comments)\x00+([^\x00]*)\x00", text))


def shipping_failures(binary, debug_file):
    """A stripped binary whose debug link names `debug_file` and its CRC."""
    sections = re.findall(r"^\s*\d+\s+(\S+)", objdump("-h", binary), re.M)
    failures = [f"carries debug section {s}" for s in sections if s.startswith(".debug")]
    if ".gnu_debuglink" not in sections:
        return failures + ["has no .gnu_debuglink to its debug file"]
    # objdump -s: " address  hex words  text" lines; the link is the file's
    # name, NUL padding to 4 bytes, then the file's CRC-32, little-endian.
    hex_words = re.findall(r"^ [0-9a-f]+ ((?:[0-9a-f]{2,8} ?)+)", objdump("-s", "-j", ".gnu_debuglink", binary), re.M)
    link = bytes.fromhex("".join(hex_words).replace(" ", ""))
    name, crc = link.split(b"\0", 1)[0].decode(errors="replace"), int.from_bytes(link[-4:], "little")
    if name != os.path.basename(debug_file):
        failures.append(f"debug link names {name!r}, not {os.path.basename(debug_file)!r}")
    with open(debug_file, "rb") as f:
        if zlib.crc32(f.read()) != crc:
            failures.append(f"debug link's CRC does not match {debug_file}")
    return failures


def main():
    parser = argparse.ArgumentParser(description="Checks a built Windows binary's tables.")
    parser.add_argument("--arch", choices=sorted(FILE_FORMATS), default="win32",
                        help="the architecture the binary must be built for")
    parser.add_argument("--version", help="the version every version string must name")
    parser.add_argument("--shipped", metavar="DEBUG_FILE",
                        help="the binary as it ships: stripped, linked to DEBUG_FILE")
    parser.add_argument("binary")
    parser.add_argument("def_file", nargs="?")
    args = parser.parse_args()
    binary = args.binary
    wanted = def_exports(args.def_file) if args.def_file else []
    dump = objdump("-p", binary)
    failures = []
    file_format, description = FILE_FORMATS[args.arch]
    if f"file format {file_format}\n" not in objdump("-f", binary):
        failures.append(f"not a {description} binary")
    exports, in_names = [], False
    for line in dump.splitlines():
        if "[Ordinal/Name Pointer] Table" in line:
            in_names = True
            continue
        if in_names:
            m = re.match(r"^\s+\[\s*\d+\]\s+(\S+)", line)
            if m:
                exports.append(m.group(1))
            elif line.strip():
                in_names = False
    imports = sorted({m.lower() for m in re.findall(r"DLL Name: (\S+)", dump)})
    for name in wanted:
        if name not in exports:
            failures.append(f"export {name} missing")
    for name in exports:
        if "@" in name or name.startswith("?") or name.startswith("_"):
            failures.append(f"export {name} is decorated")
    # The version resource that the file's properties show.
    data = open(binary, "rb").read()
    for key in ("VS_VERSION_INFO", "FileDescription", "FileVersion", "ProductVersion"):
        if key.encode("utf-16-le") not in data:
            failures.append(f"version resource lacks {key}")
    versions = version_strings(data)
    if args.version:
        for key in ("FileVersion", "ProductVersion"):
            if versions.get(key) != args.version:
                failures.append(f"{key} is {versions.get(key)!r}, not {args.version!r}")
    if not re.match(r"commit [0-9a-f]{40}\b", versions.get("Comments", "")):
        failures.append(f"version resource names no commit ({versions.get('Comments')!r})")
    flags = int(re.search(r"^DllCharacteristics\s+([0-9a-f]+)", dump, re.M).group(1), 16)
    failures += [f"image is not marked {name}" for bit, name in {**IMAGE_FLAGS, **IMAGE_FLAGS_OF_ARCH[args.arch]}.items()
                 if not flags & bit]
    if args.shipped:
        failures += shipping_failures(binary, args.shipped)
    for dll in imports:
        if dll not in SYSTEM_DLLS:
            failures.append(f"imports {dll}, which is not a Windows system DLL")
    print(f"{binary}: exports {', '.join(exports) or '(none)'}; imports {', '.join(imports)}")
    for failure in failures:
        print(f"FAIL: {failure}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
