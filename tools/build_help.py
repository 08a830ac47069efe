#!/usr/bin/env python3
"""Compiles the help file from the pages of resources/help.

build_help.py SOURCE_DIR OUTPUT_CHM runs chmcmd on SOURCE_DIR/KvMirel.hhp and writes the
compiled file to OUTPUT_CHM.

chmcmd stores each context-map topic with the absolute path of the folder it compiles
in ("/home/.../help/main.html"), which no help viewer finds inside the file. So the
project is copied into an empty folder together with chmcmd and the few libraries it
loads, and chmcmd runs chrooted there: the project folder is then "/" and the topics
come out as "/main.html". chroot needs root; otherwise the script enters a user
namespace in which it is root (unshare -r).

chmcmd also stamps the file with the time of compilation, in the file header and in
the "#SYSTEM" record 10; both are set to 0 so that the same pages give the same file.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

PROJECT = "KvMirel.hhp"
COMPILED = "KvMirel.chm"      # the "Compiled file" of the project
PROJECT_FILES = {".hhp", ".hhc", ".html", ".css"}


def shared_libraries(program):
    """The libraries the dynamic loader maps for program, and the thread library that
    the Free Pascal runtime opens by name later."""
    # a program without shared libraries makes ldd fail and print no paths
    out = subprocess.run(["ldd", program], capture_output=True, text=True).stdout
    libs = []
    for line in out.splitlines():
        m = re.search(r"(/\S+)\s+\(0x", line)
        if m:
            libs.append(m.group(1))
    for lib in list(libs):
        if os.path.basename(lib).startswith("libc.so"):
            pthread = os.path.join(os.path.dirname(lib), "libpthread.so.0")
            if os.path.exists(pthread):
                libs.append(pthread)
    return libs


def clear_timestamps(data):
    """The compiled file with its two compilation times set to 0: the file header's
    (bytes 16 to 19 after "ITSF") and the one in #SYSTEM's first record (code 10,
    length 4, right after the record list's version word 3). #SYSTEM lies in the
    uncompressed section, and the format has no checksum over either."""
    data = bytearray(data)
    if data[:4] != b"ITSF":
        raise ValueError("not a compiled help file")
    data[16:20] = bytes(4)
    pattern = re.compile(re.escape(b"\x03\x00\x00\x00\x0a\x00\x04\x00") + b"(....)" +
                         re.escape(b"\x09\x00"), re.DOTALL)
    found = list(pattern.finditer(data))
    if len(found) != 1:
        raise ValueError("no single #SYSTEM time stamp found")
    start = found[0].start(1)
    data[start:start + 4] = bytes(4)
    return bytes(data)


def copy_into(root, path):
    """Copies path to the same place under root, following symbolic links."""
    target = os.path.join(root, path.lstrip("/"))
    os.makedirs(os.path.dirname(target), exist_ok=True)
    shutil.copy2(os.path.realpath(path), target)


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: build_help.py SOURCE_DIR OUTPUT_CHM")
    source, output = sys.argv[1], os.path.abspath(sys.argv[2])
    chmcmd = shutil.which("chmcmd")
    if not chmcmd:
        sys.exit("build_help.py: chmcmd not found (package fp-utils)")
    os.makedirs(os.path.dirname(output), exist_ok=True)
    root = tempfile.mkdtemp(prefix="help-root-", dir=os.path.dirname(output))
    try:
        for name in sorted(os.listdir(source)):
            path = os.path.join(source, name)
            if os.path.isfile(path) and os.path.splitext(name)[1] in PROJECT_FILES:
                shutil.copy2(path, os.path.join(root, name))
        shutil.copy2(chmcmd, os.path.join(root, "chmcmd"))
        for lib in shared_libraries(chmcmd):
            copy_into(root, lib)
        command = ["chroot", root, "/chmcmd", "--no-html-scan", "/" + PROJECT]
        if os.geteuid() != 0:
            command = ["unshare", "-r"] + command
        result = subprocess.run(command, capture_output=True, text=True)
        compiled = os.path.join(root, COMPILED)
        if result.returncode != 0 or not os.path.isfile(compiled):
            sys.stderr.write(result.stdout + result.stderr)
            sys.exit("build_help.py: chmcmd failed")
        with open(compiled, "rb") as f:
            data = clear_timestamps(f.read())
        tmp = output + ".tmp"
        with open(tmp, "wb") as f:
            f.write(data)
        os.replace(tmp, output)
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
