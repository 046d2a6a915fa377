#!/usr/bin/env python3
"""Binds 200 and 2,000 pages with pagebinder's core, the real pagebinder.exe
under Wine, a bare program of the same libharu calls (images held in memory
as the unpatched library does, and read on save) and img2pdf, and prints wall
time, peak memory and output size of each, and the cost of pagebinder's
read-back check. Called by bench.sh."""
import argparse
import io
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import time

from PIL import Image, ImageDraw

MIB = 1024 * 1024


def make_images(directory, count, size):
    os.makedirs(directory, exist_ok=True)
    names = ["page%03d" % i for i in range(count)]
    w, h = size
    base = Image.linear_gradient("L").resize(size).convert("RGB")
    for index, name in enumerate(names):
        path = os.path.join(directory, name + ".jpg")
        if os.path.exists(path):
            continue
        rng = random.Random(index)
        noise = Image.effect_noise(size, 40).convert("RGB")
        img = Image.blend(base, noise, 0.12)
        draw = ImageDraw.Draw(img)
        for _ in range(60):
            x, y = rng.randrange(w), rng.randrange(h)
            draw.rectangle([x, y, x + rng.randrange(20, 300), y + rng.randrange(5, 80)],
                           fill=(rng.randrange(256), rng.randrange(256), rng.randrange(256)))
        out = io.BytesIO()
        img.save(out, "JPEG", quality=85)
        with open(path + ".tmp", "wb") as f:
            f.write(out.getvalue())
        os.replace(path + ".tmp", path)
    return names


def job_file(pdf_path, names):
    header = struct.pack("<iiii", 842, 595, len(names), 0) + pdf_path
    return header.ljust(552, b"\0") + b"".join(n.encode().ljust(88, b"\0") for n in names)


def link_pages(pages, target):
    """The binder deletes its images: give it links, keep the originals.
    pages: (page name, source image path)."""
    shutil.rmtree(target, ignore_errors=True)
    os.makedirs(target)
    for name, src in pages:
        dst = os.path.join(target, name + ".jpg")
        try:
            os.link(src, dst)
        except OSError:
            shutil.copyfile(src, dst)


def measure(command, prepare, output):
    prepare()
    if os.path.exists(output):
        os.remove(output)
    with tempfile.NamedTemporaryFile("r") as usage:
        started = time.perf_counter()
        done = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", usage.name] + command,
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE)
        wall = time.perf_counter() - started
        peak_kib = int(usage.read().strip().splitlines()[-1])
    if done.returncode != 0 or not os.path.exists(output):
        sys.exit("bench: %s failed (%d): %r" % (command[0], done.returncode, done.stdout[-200:]))
    return wall, peak_kib * 1024, os.path.getsize(output)


def bench_count(options, images, count, scratch):
    """Binds `count` pages (the distinct images over and over) with every
    tool; prints a table and returns nothing."""
    sources = [images[i % len(images)] for i in range(count)]
    pages = [("page%04d" % i, src) for i, src in enumerate(sources)]
    names = [name for name, _ in pages]
    jpeg_bytes = sum(os.path.getsize(p) for p in sources)
    largest = max(os.path.getsize(p) for p in sources)
    native_work = os.path.join(scratch, "work") + "/"
    native_pdf = os.path.join(scratch, "native.pdf")

    def prepare_native():
        link_pages(pages, native_work)
        with open(native_work + "pagebinder_temp.dat", "wb") as f:
            f.write(job_file(native_pdf.encode(), names))

    held_pdf, on_save_pdf = os.path.join(scratch, "held.pdf"), os.path.join(scratch, "on_save.pdf")
    tools = [
        ("libharu, images held", [options.bare, held_pdf] + sources, lambda: None, held_pdf),
        ("libharu, read on save", [options.bare, "--on-save", on_save_pdf] + sources, lambda: None, on_save_pdf),
        ("pagebinder core (native)", [options.native, native_work], prepare_native, native_pdf),
        ("img2pdf", ["img2pdf"] + sources + ["-o", os.path.join(scratch, "img2pdf.pdf")],
         lambda: None, os.path.join(scratch, "img2pdf.pdf")),
    ]
    drive = os.environ.get("CAMTOOLS_DRIVE_D")
    if options.exe and drive:
        wine_work = os.path.join(drive, "tq_conf", "temp")
        wine_pdf = os.path.join(drive, "bench", "out.pdf")
        os.makedirs(os.path.dirname(wine_pdf), exist_ok=True)

        def prepare_wine():
            link_pages(pages, wine_work)
            with open(os.path.join(wine_work, "pagebinder_temp.dat"), "wb") as f:
                f.write(job_file(b"D:\\bench\\out.pdf", names))

        tools.append(("pagebinder.exe (Wine)", [options.winerun, options.exe], prepare_wine, wine_pdf))
    else:
        print("bench: no Wine environment, pagebinder.exe left out")

    best, walls = {}, {}
    for name, command, prepare, output in tools:  # one warm-up run each
        measure(command, prepare, output)
    # Rounds alternate their order, so that no tool always follows the
    # same neighbour's write-back; the best run of each counts.
    for round_ in range(options.repeat):
        for name, command, prepare, output in (tools if round_ % 2 == 0 else tools[::-1]):
            result = measure(command, prepare, output)
            walls.setdefault(name, []).append(result[0])
            if name not in best or result[0] < best[name][0]:
                best[name] = result
    # The read-back check alone, on the PDF the core wrote last.
    check = subprocess.run([options.readback, native_pdf, "5"], capture_output=True, text=True, check=True)
    check_ms = float(check.stdout)

    held_wall = best["libharu, images held"][0]
    print("\n%d pages (%d distinct JPEGs of 1600 x 1200), %.1f MB (%.1f MiB) of JPEG, largest %.2f MiB; "
          "best of %d runs\n" % (count, len(images), jpeg_bytes / 1e6, jpeg_bytes / MIB, largest / MIB,
                                 options.repeat))
    print("%-26s %9s %9s %11s %10s %12s %12s"
          % ("", "wall ms", "x held", "median ms", "peak MiB", "peak-JPEG", "output/JPEG"))
    for name, _, _, _ in tools:
        wall, peak, size = best[name]
        median = sorted(walls[name])[len(walls[name]) // 2]
        print("%-26s %9.0f %9.3f %11.0f %10.1f %+11.1fM %12.4f"
              % (name, wall * 1000, wall / held_wall, median * 1000, peak / MIB, (peak - jpeg_bytes) / MIB,
                 size / jpeg_bytes))
    native_wall, native_peak, native_size = best["pagebinder core (native)"]
    print("read-back check alone:     %9.2f ms on the core's PDF, %.2f %% of the core's wall time"
          % (check_ms, check_ms / (native_wall * 1000) * 100))
    print("goals for the native core:")
    print("  within 1.05x of the library holding the images: %.3f  %s" % (native_wall / held_wall,
          "met" if native_wall <= 1.05 * held_wall else "NOT met"))
    print("  faster than img2pdf:                            %.3f  %s" % (native_wall / best["img2pdf"][0],
          "met" if native_wall < best["img2pdf"][0] else "NOT met"))
    print("  peak <= largest image + 8 MiB:                  %.1f MiB  %s" % (native_peak / MIB,
          "met" if native_peak <= largest + 8 * MIB else "NOT met"))
    print("  output <= JPEG bytes + 1 %%:                     %+.3f %%  %s" % ((native_size / jpeg_bytes - 1) * 100,
          "met" if native_size <= jpeg_bytes * 1.01 else "NOT met"))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--native", required=True)
    parser.add_argument("--bare", required=True)
    parser.add_argument("--readback", required=True)
    parser.add_argument("--exe")
    parser.add_argument("--winerun")
    parser.add_argument("--images", required=True)
    parser.add_argument("--counts", default="200,2000")
    parser.add_argument("--distinct", type=int, default=200)
    parser.add_argument("--repeat", type=int, default=3)
    options = parser.parse_args()

    names = make_images(options.images, options.distinct, (1600, 1200))
    images = [os.path.join(options.images, n + ".jpg") for n in names]
    for count in [int(c) for c in options.counts.split(",")]:
        scratch = tempfile.mkdtemp(prefix="pagebinder_bench.")
        try:
            bench_count(options, images, count, scratch)
        finally:
            shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
