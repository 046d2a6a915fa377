#!/usr/bin/env python3
"""Seals the release: signs (or copies) the binaries into the release folder,
then writes each folder's SHA256SUMS and zips it.

usage: seal_release.py --date-file F --osslsigncode P --unsigned DIR
                       --binaries NAME... --folder DIR --archive ZIP
                       --debug-folder DIR --debug-archive ZIP

Each NAME in --unsigned goes to FOLDER/bin/: signed with osslsigncode when the
environment's CAMTOOLS_SIGN_CERT and CAMTOOLS_SIGN_KEY name a certificate and
its private key (PEM files), copied as it is otherwise; FOLDER/docs/
signature.txt says which. SHA256SUMS lists every other file of its folder in
`sha256sum` format; each ZIP holds its folder's tree under a top folder of the
folder's name. Everything is dated SOURCE_DATE_EPOCH (the date file, which the
environment's SOURCE_DATE_EPOCH overrides), the signing time included, so that
the same sources give the same bytes.
"""
import argparse
import hashlib
import os
import shutil
import subprocess
import sys
import time
import zipfile

UNSIGNED_NOTE = """The binaries in bin/ of this release are not signed: they carry no
Authenticode signature. Check them against SHA256SUMS before installing
(docs/deploying.md says how, and what Windows may say about unsigned files).
"""


def files_below(folder):
    for parent, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(parent, name)
            yield os.path.relpath(path, folder).replace(os.sep, "/")


def certificate_text(cert):
    info = subprocess.run(["openssl", "x509", "-noout", "-subject", "-issuer", "-enddate",
                           "-fingerprint", "-sha256", "-nameopt", "RFC2253", "-in", cert],
                          check=True, capture_output=True, text=True).stdout
    return ("The binaries in bin/ of this release carry an Authenticode signature\n"
            "(SHA-256) made with this certificate:\n\n"
            + "".join(f"  {line}\n" for line in info.splitlines()))


def place_binaries(args, epoch):
    cert, key = os.environ.get("CAMTOOLS_SIGN_CERT"), os.environ.get("CAMTOOLS_SIGN_KEY")
    if bool(cert) != bool(key):
        sys.exit("seal_release: CAMTOOLS_SIGN_CERT and CAMTOOLS_SIGN_KEY go together")
    for name in args.binaries:
        source, target = os.path.join(args.unsigned, name), os.path.join(args.folder, "bin", name)
        if os.path.exists(target):
            os.remove(target)  # osslsigncode will not write over a file
        if cert:
            subprocess.run([args.osslsigncode, "sign", "-certs", cert, "-key", key, "-h", "sha256",
                            "-n", "camtools", "-time", str(epoch), "-in", source, "-out", target],
                           check=True, stdout=subprocess.DEVNULL)
        else:
            shutil.copyfile(source, target)
    note = certificate_text(cert) if cert else UNSIGNED_NOTE
    with open(os.path.join(args.folder, "docs", "signature.txt"), "w", encoding="ascii", newline="\n") as f:
        f.write(note)
    print("release: binaries signed with " + cert if cert else
          "release: binaries NOT signed (set CAMTOOLS_SIGN_CERT and CAMTOOLS_SIGN_KEY to sign them)")


def seal(folder, archive, epoch):
    listed = sorted(f for f in files_below(folder) if f != "SHA256SUMS")
    with open(os.path.join(folder, "SHA256SUMS"), "w", encoding="ascii", newline="\n") as sums:
        for name in listed:
            with open(os.path.join(folder, name), "rb") as f:
                sums.write(f"{hashlib.sha256(f.read()).hexdigest()}  {name}\n")
    top = os.path.basename(os.path.normpath(folder))
    # A zip date is local calendar time from 1980 on; UTC here, for every member.
    date = time.gmtime(max(epoch, 315532800))[:6]
    partial = archive + ".part"
    with zipfile.ZipFile(partial, "w") as z:
        for name in listed + ["SHA256SUMS"]:
            member = zipfile.ZipInfo(f"{top}/{name}", date)
            member.create_system = 3  # Unix, whatever the host
            member.external_attr = 0o100644 << 16
            member.compress_type = zipfile.ZIP_DEFLATED
            with open(os.path.join(folder, name), "rb") as f:
                z.writestr(member, f.read(), compresslevel=9)
    os.replace(partial, archive)


def main():
    parser = argparse.ArgumentParser(description="Seals the release folders into their archives.")
    for option in ("--date-file", "--osslsigncode", "--unsigned", "--folder", "--archive",
                   "--debug-folder", "--debug-archive"):
        parser.add_argument(option, required=True)
    parser.add_argument("--binaries", nargs="*", default=[])
    args = parser.parse_args()
    epoch = os.environ.get("SOURCE_DATE_EPOCH") or open(args.date_file).read().strip()
    if not epoch.isdigit():
        sys.exit(f"seal_release: SOURCE_DATE_EPOCH must be seconds since 1970, not {epoch!r}")
    place_binaries(args, int(epoch))
    seal(args.folder, args.archive, int(epoch))
    seal(args.debug_folder, args.debug_archive, int(epoch))


if __name__ == "__main__":
    main()
