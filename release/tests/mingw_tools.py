"""The MinGW binutils of one architecture, for the release's checks."""
import os
import subprocess

PREFIX = ""  # i686-w64-mingw32- or x86_64-w64-mingw32-, set by the check from its arguments


def run(tool, *args):
    """A tool's output, in the C locale; fails the check if the tool fails."""
    env = dict(os.environ, LC_ALL="C")
    return subprocess.run([PREFIX + tool, *args], check=True, capture_output=True, text=True, env=env).stdout


def symbols(binary):
    """(address, kind, name) of each defined symbol nm lists."""
    return [tuple(line.split(maxsplit=2)) for line in run("nm", binary).splitlines() if len(line.split()) == 3]
