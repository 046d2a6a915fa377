#!/usr/bin/env python3
"""Seals a release folder: writes its SHA256SUMS and zips it.

usage: make_archive.py FOLDER ZIP

SHA256SUMS lists every other file below FOLDER in `sha256sum` format, so that
`sha256sum -c SHA256SUMS` checks an unpacked copy. ZIP holds FOLDER's tree
under a top folder of FOLDER's name.
"""
import hashlib
import os
import sys
import zipfile


def files_below(folder):
    for parent, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(parent, name)
            yield os.path.relpath(path, folder).replace(os.sep, "/")


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__.strip())
    folder, archive = sys.argv[1], sys.argv[2]
    listed = sorted(f for f in files_below(folder) if f != "SHA256SUMS")
    with open(os.path.join(folder, "SHA256SUMS"), "w", encoding="ascii", newline="\n") as sums:
        for name in listed:
            with open(os.path.join(folder, name), "rb") as f:
                sums.write(f"{hashlib.sha256(f.read()).hexdigest()}  {name}\n")
    top = os.path.basename(os.path.normpath(folder))
    partial = archive + ".part"
    with zipfile.ZipFile(partial, "w", zipfile.ZIP_DEFLATED) as z:
        for name in listed + ["SHA256SUMS"]:
            z.write(os.path.join(folder, name), f"{top}/{name}")
    os.replace(partial, archive)


if __name__ == "__main__":
    main()
