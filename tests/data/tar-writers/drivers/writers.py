#!/usr/bin/env python3
# Python's tarfile over a tree: writers.py MODE ROOT OUT [dot]
# MODE: ustar, gnu, pax, pax-global (a pax archive opened with global
# records, written as a 'g' header first); absolute-gnu, absolute-pax (every
# member named, and every hard link's target given, by its absolute path,
# as a writer of server software packages stores them: tarfile keeps the
# names it is given).
import os
import sys
import tarfile

mode, root, out = sys.argv[1:4]
dot = len(sys.argv) > 4 and sys.argv[4] == "dot"
formats = {"ustar": tarfile.USTAR_FORMAT, "gnu": tarfile.GNU_FORMAT,
           "pax": tarfile.PAX_FORMAT, "pax-global": tarfile.PAX_FORMAT,
           "absolute-gnu": tarfile.GNU_FORMAT, "absolute-pax": tarfile.PAX_FORMAT}
extra = {}
if mode == "pax-global":
    extra["pax_headers"] = {"comment": "made by the tar writer fixtures"}


def add_absolute(tar, top):
    """top and everything below it in sorted order, by absolute names."""
    paths = [top]
    for dirpath, dirnames, filenames in os.walk(top):
        dirnames.sort()
        for name in sorted(dirnames + filenames):
            paths.append(os.path.join(dirpath, name))
    paths.sort()
    for path in paths:
        # gettarinfo() takes the leading "/" off the name it is given and
        # stores a second name of a file as a hard link to the first.
        info = tar.gettarinfo(path, arcname=os.path.relpath(path, root))
        info.name = "/" + info.name
        if info.islnk():
            info.linkname = "/" + info.linkname
        if info.isreg():
            with open(path, "rb") as f:
                tar.addfile(info, f)
        else:
            tar.addfile(info)


with tarfile.open(out, "w", format=formats[mode], encoding="utf-8", **extra) as tar:
    # add() walks folders in sorted order and stores a second name of a
    # file as a hard link.
    if mode.startswith("absolute"):
        add_absolute(tar, os.path.join(root, "usr"))
    elif dot:
        tar.add(root, arcname=".")
    else:
        tar.add(os.path.join(root, "usr"), arcname="usr")
