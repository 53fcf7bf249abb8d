#!/usr/bin/env python3
"""The executable stands alone: a 64-bit GUI-subsystem PE whose import table
names only DLLs that every Windows installation has.

  imports_test.py OBJDUMP EXE
"""
import os
import re
import subprocess
import sys

# System DLLs the program may import. Anything else (the GCC runtime,
# libstdc++, winpthread, a loader library) would have to ship beside it.
SYSTEM_DLLS = {
    "advapi32.dll", "comctl32.dll", "gdi32.dll", "kernel32.dll", "msvcrt.dll", "ole32.dll",
    "oleaut32.dll", "shell32.dll", "shlwapi.dll", "user32.dll", "ucrtbase.dll", "version.dll",
}


def main():
    objdump, exe = sys.argv[1], sys.argv[2]
    text = subprocess.run([objdump, "-p", exe], check=True, capture_output=True, text=True).stdout
    failures = []
    if not re.search(r"^Magic\s+020b\s+\(PE32\+\)", text, re.M):
        failures.append("not a PE32+ (64-bit) image")
    if not re.search(r"^Subsystem\s+00000002\s+\(Windows GUI\)", text, re.M):
        failures.append("not a GUI-subsystem executable")
    header = subprocess.run([objdump, "-f", exe], check=True, capture_output=True, text=True).stdout
    if "x86-64" not in header:
        failures.append("not built for x86-64")
    dlls = re.findall(r"^\s*DLL Name:\s*(\S+)", text, re.M)
    if not dlls:
        failures.append("no import table found")
    foreign = [d for d in dlls if d.lower() not in SYSTEM_DLLS and not d.lower().startswith("api-ms-win-")]
    if foreign:
        failures.append("imports DLLs that are not part of Windows: " + ", ".join(foreign))
    print(f"{os.path.basename(exe)}: {os.path.getsize(exe)} bytes; imports {', '.join(dlls)}")
    for f in failures:
        print("FAIL: " + f, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
