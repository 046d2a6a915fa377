#!/usr/bin/env python3
"""Writes docs/third-party-notices.txt from the Debian copyright files of the
libraries linked into the binaries (run again when one of them changes):

    /usr/bin/python3 release/third-party-notices.py > docs/third-party-notices.txt

Each section starts with a line "== <library>", the name that
tests/check_notices.py looks for; its text is the copyright file's paragraphs
for the files we link, with the licences they name, as Debian ships them.
"""
import re
import sys

DOC = "/usr/share/doc"


def paragraphs(path):
    return [p for p in re.split(r"\n\s*\n", open(path, encoding="utf-8").read()) if p.strip()]


def field(paragraph, name):
    m = re.search(rf"^{name}:(.*(?:\n[ \t].*)*)", paragraph, re.M)
    return m.group(1).strip() if m else None


def dep5(path, wanted_files):
    """The Files paragraphs whose patterns `wanted_files` accepts, and every
    stand-alone License paragraph they name."""
    chosen, licences = [], set()
    for p in paragraphs(path):
        files = field(p, "Files")
        if files and wanted_files(files.split()):
            chosen.append(p)
            licence = field(p, "License").splitlines()[0]
            licences.update(re.split(r"\s+(?:and|or)\s+", licence))
    for p in paragraphs(path):
        if p.startswith("License:") and field(p, "License").splitlines()[0] in licences:
            chosen.append(p)
    return "\n\n".join(chosen)


def section(name, origin, text):
    return f"== {name}\n(from {origin})\n\n{text.strip()}\n\n\n"


def gcc_runtime():
    text = open(f"{DOC}/gcc-mingw-w64-base/copyright", encoding="utf-8").read()
    runtimes = text[text.index("The following runtime libraries"):text.index("The libbacktrace library")]
    exception = text[text.index("GCC RUNTIME LIBRARY EXCEPTION"):text.index("libquadmath/*.[hc]:")]
    return runtimes.strip() + "\n\n" + exception.strip()


def main():
    out = sys.stdout
    out.write("Third-party software in the camtools binaries\n"
              "==============================================\n\n"
              "The binaries in bin/ link the following libraries statically. Their\n"
              "copyright notices and licences follow, as Debian's copyright files state\n"
              "them for the source packages the build uses.\n\n\n")
    out.write(section("pugixml (MIT/Expat licence; in ledgerfill.dll)", "Debian's libpugixml1v5 copyright",
                      dep5(f"{DOC}/libpugixml1v5/copyright", lambda f: "debian/*" not in f)))
    out.write(section("zlib (zlib licence; in ledgerfill.dll and pagebinder.exe)", "Debian's libz-mingw-w64 copyright",
                      dep5(f"{DOC}/libz-mingw-w64/copyright", lambda f: f == ["*"])))
    out.write(section("minizip (zlib licence; zlib's contrib/minizip, in ledgerfill.dll)",
                      "Debian's libminizip1 copyright",
                      dep5(f"{DOC}/libminizip1/copyright", lambda f: f == ["*"])))
    out.write(section("libharu (in pagebinder.exe)", "Debian's libhpdf-2.3.0 copyright",
                      dep5(f"{DOC}/libhpdf-2.3.0/copyright", lambda f: "debian/*" not in f)))
    out.write(section("GCC run-time libraries (libstdc++, libgcc; in every binary)",
                      "Debian's gcc-mingw-w64-base copyright", gcc_runtime()))
    out.write(section("MinGW-w64 run-time (in every binary)", "Debian's mingw-w64-common copyright",
                      dep5(f"{DOC}/mingw-w64-common/copyright",
                           lambda f: f == ["*"] or any(x.startswith("mingw-w64-crt/") for x in f))))


if __name__ == "__main__":
    main()
