#!/usr/bin/env python3
"""Packs FOLDER (inside ROOT) into a zip that is the same bytes from every run: names sorted,
every entry dated by SOURCE_DATE_EPOCH (the last commit), the modes of the staged files kept and
no owner, no extra fields, deflated at level 9.
    release_zip.py OUTPUT.zip ROOT FOLDER
"""
import os
import sys
import time
import zipfile


def main():
    output, root, folder = sys.argv[1:4]
    # A zip's date has no time zone and begins in 1980.
    stamp = max(int(os.environ["SOURCE_DATE_EPOCH"]), 315532800)
    date = time.gmtime(stamp)[:6]
    paths = []
    for parent, folders, files in os.walk(os.path.join(root, folder)):
        for name in folders:
            paths.append(os.path.join(parent, name))
        for name in files:
            paths.append(os.path.join(parent, name))
    paths.append(os.path.join(root, folder))
    entries = sorted(os.path.relpath(path, root).replace(os.sep, "/") for path in paths)
    with zipfile.ZipFile(output, "w") as archive:
        for entry in entries:
            path = os.path.join(root, entry)
            isFolder = os.path.isdir(path)
            info = zipfile.ZipInfo(entry + "/" if isFolder else entry, date_time=date)
            info.create_system = 3  # Unix, so that the modes below are read
            mode = os.stat(path).st_mode & 0o777
            info.external_attr = ((0o040000 if isFolder else 0o100000) | mode) << 16
            if isFolder:
                info.external_attr |= 0x10  # the MS-DOS folder flag
                archive.writestr(info, b"")
                continue
            info.compress_type = zipfile.ZIP_DEFLATED
            with open(path, "rb") as file:
                archive.writestr(info, file.read(), compresslevel=9)


if __name__ == "__main__":
    main()
