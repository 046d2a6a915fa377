#!/usr/bin/env python3
"""Binds jobs of a few gigabytes with the real pagebinder.exe under Wine and
checks the PDF with tools that did not write it. Called by large_job.sh."""
import argparse
import hashlib
import io
import os
import shutil
import subprocess
import sys
import tempfile
import time

import pikepdf
from PIL import Image

from bench import job_file

GB = 1e9
MIB = 1024 * 1024


def big_jpeg(size):
    """A noisy picture: large JPEG bytes for its pixels."""
    img = Image.effect_noise(size, 90).convert("RGB")
    out = io.BytesIO()
    img.save(out, "JPEG", quality=95)
    return out.getvalue()


def run_job(options, gigabytes, sources, drive):
    work = os.path.join(drive, "tq_conf", "temp")
    out_dir = os.path.join(drive, "big")
    shutil.rmtree(work, ignore_errors=True)
    shutil.rmtree(out_dir, ignore_errors=True)
    os.makedirs(work)
    os.makedirs(out_dir)
    # Pages cycle through the pictures, each page its own file (a link).
    pages, total = [], 0
    while total < gigabytes * GB:
        source = sources[len(pages) % len(sources)]
        name = "page%04d" % len(pages)
        os.link(source, os.path.join(work, name + ".jpg"))
        pages.append((name, source))
        total += os.path.getsize(source)
    with open(os.path.join(work, "pagebinder_temp.dat"), "wb") as f:
        f.write(job_file(b"D:\\big\\out.pdf", [n for n, _ in pages]))
    pdf = os.path.join(out_dir, "out.pdf")
    largest = max(os.path.getsize(s) for _, s in pages)

    with tempfile.NamedTemporaryFile("r") as usage:
        started = time.perf_counter()
        done = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", usage.name, options.winerun, options.exe],
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE)
        wall = time.perf_counter() - started
        peak = int(usage.read().strip().splitlines()[-1]) * 1024
    print("\n%d pages, %.3f GB of JPEG (largest image %.1f MiB)" % (len(pages), total / GB, largest / MIB))
    print("  pagebinder.exe: exit %d, output %r, %.1f s, peak %.1f MiB"
          % (done.returncode, done.stdout, wall, peak / MIB))
    if done.returncode != 0:
        sys.exit("large_job: pagebinder.exe failed")
    size = os.path.getsize(pdf)
    left = sorted(os.listdir(work))
    print("  PDF %.3f GB (%d bytes); left in the work directory: %s" % (size / GB, size, left))

    checked = True
    if size <= options.qpdf_check_up_to * GB:
        started = time.perf_counter()
        check = subprocess.run(["qpdf", "--check", pdf], capture_output=True, text=True)
        print("  qpdf --check: exit %d in %.1f s: %s" % (check.returncode, time.perf_counter() - started,
                                                        check.stdout.strip().splitlines()[-1:]))
        checked = check.returncode == 0
    else:
        print("  qpdf --check left out (it reads about 2 MB/s); the cross-reference table is read strictly below")
    digests = {s: hashlib.sha256(open(s, "rb").read()).hexdigest() for s in set(sources)}
    # No recovery: a cross-reference entry or startxref that misses its
    # object fails the open instead of being rebuilt from a scan.
    with pikepdf.open(pdf, attempt_recovery=False) as doc:
        titles = []
        item = doc.Root.Outlines.get("/First")
        while item is not None:
            titles.append(item)
            item = item.get("/Next")
        wrong = []
        for index, ((name, source), page, outline) in enumerate(zip(pages, doc.pages, titles)):
            xobjects = page.Resources.XObject
            image = xobjects[next(iter(xobjects.keys()))]
            if bytes(outline.Title) != name.encode() or outline.Dest[0].objgen != page.obj.objgen:
                wrong.append((index, "bookmark"))
            elif hashlib.sha256(image.read_raw_bytes()).hexdigest() != digests[source]:
                wrong.append((index, "image bytes"))
        print("  pages %d, bookmarks %d, of %d; pages whose bookmark or image is wrong: %s"
              % (len(doc.pages), len(titles), len(pages), wrong or "none"))
        ok = len(doc.pages) == len(titles) == len(pages) and not wrong
    # The largest offsets, as written.
    with open(pdf, "rb") as f:
        f.seek(-64, os.SEEK_END)
        print("  tail: %r" % f.read().split(b"startxref")[-1])
    shutil.rmtree(work, ignore_errors=True)
    shutil.rmtree(out_dir, ignore_errors=True)
    return checked and ok and not left[1:]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    parser.add_argument("--winerun", required=True)
    parser.add_argument("--gigabytes", default="2.2,4.5")
    parser.add_argument("--qpdf-check-up-to", type=float, default=3.0, help="GB")
    options = parser.parse_args()
    drive = os.environ.get("CAMTOOLS_DRIVE_D")
    if not drive:
        sys.exit("large_job: run inside the Wine environment (scripts/wine-do)")

    pictures = tempfile.mkdtemp(prefix="pagebinder_large.", dir=drive)
    try:
        sources = []
        for index, size in enumerate([(4000, 3000), (3000, 4000), (3600, 3600)]):
            path = os.path.join(pictures, "picture%d.jpg" % index)
            with open(path, "wb") as f:
                f.write(big_jpeg(size))
            sources.append(path)
        results = [run_job(options, float(g), sources, drive) for g in options.gigabytes.split(",")]
    finally:
        shutil.rmtree(pictures, ignore_errors=True)
    print("\nall checks passed" if all(results) else "\nSOME CHECKS FAILED")
    sys.exit(0 if all(results) else 1)


if __name__ == "__main__":
    main()
