#!/usr/bin/env python3
# Python's tarfile over a tree: writers.py MODE ROOT OUT [dot]
# MODE: ustar, gnu, pax, pax-global (a pax archive opened with global
# records, written as a 'g' header first).
import os
import sys
import tarfile

mode, root, out = sys.argv[1:4]
dot = len(sys.argv) > 4 and sys.argv[4] == "dot"
formats = {"ustar": tarfile.USTAR_FORMAT, "gnu": tarfile.GNU_FORMAT,
           "pax": tarfile.PAX_FORMAT, "pax-global": tarfile.PAX_FORMAT}
extra = {}
if mode == "pax-global":
    extra["pax_headers"] = {"comment": "made by the tar writer fixtures"}
with tarfile.open(out, "w", format=formats[mode], encoding="utf-8", **extra) as tar:
    # add() walks folders in sorted order and stores a second name of a
    # file as a hard link.
    if dot:
        tar.add(root, arcname=".")
    else:
        tar.add(os.path.join(root, "usr"), arcname="usr")
