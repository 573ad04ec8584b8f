#!/usr/bin/env python3
"""Compiles every source of src/ with the MinGW-w64 compiler, syntax only, with the flags of the
Linux build (build/compile_commands.json): what does not compile for Windows shows without any
Windows library. The libraries' own headers come from the Linux ones (only theirs, never the C
library's), Qt's from Debian's Qt 6. Usage: windows-syntax-check.py BUILD_DIR SHIM_DIR [-jN]."""
import concurrent.futures
import json
import os
import shlex
import subprocess
import sys

build_dir, shim = sys.argv[1], sys.argv[2]
jobs = int(sys.argv[3][2:]) if len(sys.argv) > 3 else os.cpu_count()
source_dir = os.path.dirname(os.path.abspath(os.path.join(build_dir, "x")))
source_root = os.path.dirname(os.path.realpath(__file__)).rsplit("/scripts", 1)[0]

# Library headers of /usr/include that Linux and Windows builds share; never glibc's.
LIBRARY_HEADERS = [
    "sodium.h", "sodium", "openssl", "unicode", "SQLiteCpp", "sqlite3.h", "sqlite3ext.h", "nlohmann",
    "toml++", "CLI", "SDL2", "curl", "espeak-ng", "archive.h", "archive_entry.h", "hunspell", "lame",
    "GraphicsMagick", "mupdf", "gtest", "gmock", "benchmark", "zlib.h", "zconf.h", "httplib.h",
]
os.makedirs(os.path.join(shim, "a"), exist_ok=True)
os.makedirs(os.path.join(shim, "b"), exist_ok=True)
for name in LIBRARY_HEADERS:
    target = os.path.join("/usr/include", name)
    link = os.path.join(shim, "a", name)
    if os.path.exists(target) and not os.path.lexists(link):
        os.symlink(target, link)
for name in ["openssl", "curl", "SDL2"]:  # the multiarch halves
    target = os.path.join("/usr/include/x86_64-linux-gnu", name)
    link = os.path.join(shim, "b", name)
    if os.path.exists(target) and not os.path.lexists(link):
        os.symlink(target, link)
for name in ["postgresql"]:
    target = os.path.join("/usr/include", name)
    link = os.path.join(shim, "c")
    if os.path.exists(target) and not os.path.lexists(link):
        os.symlink(target, link)


def windows_command(entry):
    args = shlex.split(entry["command"]) if "command" in entry else entry["arguments"]
    out = ["x86_64-w64-mingw32-g++-posix", "-fsyntax-only", "-D_USE_MATH_DEFINES"]
    skip = False
    for a in args[1:]:
        if skip:
            skip = False
            continue
        if a in ("-o", "-MF", "-MT", "-c"):
            skip = a != "-c"
            continue
        if a in ("-MD", "-Winvalid-pch", "-fPIC") or a.startswith("-fsanitize"):
            continue
        if a in ("-I/usr/include", "-I/usr/include/x86_64-linux-gnu"):
            continue
        out.append(a)
    # -isystem DIR pairs pointing at Linux include folders other than Qt's
    cleaned = []
    i = 0
    while i < len(out):
        if out[i] == "-isystem" and i + 1 < len(out):
            d = out[i + 1]
            if d in ("/usr/include", "/usr/include/x86_64-linux-gnu"):
                i += 2
                continue
        cleaned.append(out[i])
        i += 1
    cleaned[2:2] = ["-isystem", os.path.join(shim, "a"), "-isystem", os.path.join(shim, "b"),
                    "-isystem", os.path.join(shim, "c"), "-isystem", "/usr/include/x86_64-linux-gnu/qt6"]
    return cleaned


def check(entry):
    command = windows_command(entry)
    run = subprocess.run(command, cwd=entry["directory"], capture_output=True, text=True)
    return entry["file"], run.returncode, run.stderr


entries = [e for e in json.load(open(os.path.join(build_dir, "compile_commands.json")))
           if os.path.join(source_root, "src") + "/" in e["file"]
           and os.environ.get("VELORA_CHECK_ONLY", "") in e["file"]]
failed = 0
with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
    for file, rc, err in pool.map(check, entries):
        if rc != 0:
            failed += 1
            print(f"=== {os.path.relpath(file, source_root)}")
            print("\n".join(err.splitlines()[:25]))
print(f"{len(entries) - failed}/{len(entries)} sources of src/ compile for x86_64-w64-mingw32")
sys.exit(1 if failed else 0)
