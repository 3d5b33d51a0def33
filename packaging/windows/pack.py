#!/usr/bin/env python3
"""Helpers of scripts/package-win.sh that plain shell tools do not cover.

  pack.py guid NAME FILE...        a GUID derived from NAME and the files' contents
  pack.py zip OUT EPOCH FILE...    a zip of FILEs (flat, in the order given, dated EPOCH);
                                   *.txt files get CRLF line endings
  pack.py msi-dates MSI EPOCH FROM TO
                                   sets the summary information's creation and save times
                                   that wixl wrote (its clock between FROM and TO) to EPOCH
  pack.py file-version EXE         the file version and language of EXE's version resource,
                                   as the installer's File table holds them ("1.0.0.0 1033")

The same inputs give the same bytes: this is what makes the packages reproducible.
"""

import hashlib
import os
import struct
import sys
import time
import uuid
import zipfile

# The namespace of TwinCount's derived GUIDs: its UpgradeCode (packaging/windows/TwinCount.wxs).
NAMESPACE = uuid.UUID("9E55376C-F33C-44C4-A2AC-680A4CBB8C2F")
# Seconds from 1601-01-01 (FILETIME's origin) to 1970-01-01.
FILETIME_EPOCH = 11644473600
VT_FILETIME = struct.pack("<I", 64)


def guid(name, files):
    h = hashlib.sha256(name.encode())
    for path in files:
        with open(path, "rb") as f:
            h.update(hashlib.sha256(f.read()).digest())
    print("{%s}" % str(uuid.uuid5(NAMESPACE, h.hexdigest())).upper())


def make_zip(out, epoch, files):
    # Zip stores local time without a zone in 2-second steps, from 1980 on.
    date_time = time.gmtime(max(epoch, 315532800))[:6]
    tmp = out + ".tmp"
    with zipfile.ZipFile(tmp, "w") as z:
        for path in files:
            with open(path, "rb") as f:
                data = f.read()
            if path.endswith(".txt"):
                data = data.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")
            info = zipfile.ZipInfo(os.path.basename(path), date_time)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.create_system = 0  # MS-DOS: no Unix permissions from this machine
            info.external_attr = 0x20  # FILE_ATTRIBUTE_ARCHIVE
            z.writestr(info, data, compresslevel=9)
    os.replace(tmp, out)


def msi_dates(msi, epoch, start, end):
    # The summary information stream is small and lies in the compound file's mini stream,
    # which carries no checksum: its FILETIME values (type VT_FILETIME, then 8 bytes) are
    # rewritten in place. Only values from wixl's run are touched, and there must be two.
    def filetime(t):
        return (t + FILETIME_EPOCH) * 10**7

    lo, hi = filetime(start - 1), filetime(end + 1)
    with open(msi, "rb") as f:
        data = bytearray(f.read())
    found = []
    i = data.find(VT_FILETIME)
    while i >= 0:
        (value,) = struct.unpack_from("<Q", data, i + 4)
        if lo <= value <= hi:
            found.append(i + 4)
        i = data.find(VT_FILETIME, i + 1)
    if len(found) != 2:
        sys.exit(f"pack.py: expected the 2 dates wixl writes in {msi}, found {len(found)}")
    for offset in found:
        struct.pack_into("<Q", data, offset, filetime(epoch))
    with open(msi, "wb") as f:
        f.write(data)


def file_version(path):
    """wixl records no version for a program, so the installer treats it as an unversioned file
    (compared by its hash, MsiFileHash): read here from VS_FIXEDFILEINFO and the first
    Translation of VarFileInfo, as Windows reads them."""
    with open(path, "rb") as f:
        data = f.read()
    fixed = data.find(struct.pack("<I", 0xFEEF04BD))
    key = data.find("Translation\0".encode("utf-16-le"))
    if fixed < 0 or key < 0:
        sys.exit(f"{path}: no version resource")
    ms, ls = struct.unpack_from("<II", data, fixed + 8)
    # A Var: wLength, wValueLength, wType, the key, padded to 32 bits, then the value.
    language, _codepage = struct.unpack_from("<HH", data, key - 6 + 32)
    print(f"{ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF} {language}")


def main(argv):
    if len(argv) >= 3 and argv[1] == "guid":
        guid(argv[2], argv[3:])
    elif len(argv) >= 5 and argv[1] == "zip":
        make_zip(argv[2], int(argv[3]), argv[4:])
    elif len(argv) == 6 and argv[1] == "msi-dates":
        msi_dates(argv[2], int(argv[3]), int(argv[4]), int(argv[5]))
    elif len(argv) == 3 and argv[1] == "file-version":
        file_version(argv[2])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
