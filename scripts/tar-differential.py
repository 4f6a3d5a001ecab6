#!/usr/bin/env python3
"""Differential check of the DEB extraction's tar reader against GNU tar.

    scripts/tar-differential.py [--seed S] [--count N] [--start I] [--jobs J]
                                [--chunk C] [--reader build/tests/tar_read]
                                [--keep DIR] [--only SCENARIO ...]

Builds N archives, deterministically from the seed, in which a fake
description (product P-HIDDEN 7.7.7) and the real one (P-REAL 1.0) compete for
the description path usr/share/fleetwright/p/component.xml through the
mechanisms tar has to name, rename, replace, skip or hide an entry: pax x and
g records and their spelling, GNU long names and long link names (their size
and NULs), the ustar prefix with and without its magic, old GNU and v7
headers, spellings of numeric fields and base-256, check sum variants, every
type flag, hard and symbolic links to and from the description path, "..",
"./", "//", trailing slashes, case and the archive's end, and "soups" of
canonical entries (files, folders, links) around the description path; a
part of the archives gets random byte mutations of a header (its check sum
made right or not) on top. The same seed, count and start give the same
archives.

Each archive is read by the reader (`tar_read`, one process for a chunk of
archives) and extracted by GNU tar as `dpkg-deb -x` runs it (`tar -x -p -f -
--warning=no-timestamp`, in a fresh folder; with --no-same-owner, as a
non-privileged extraction), and the two are compared:
- refused (or too large) is always right;
- written: tar must leave a regular file at the member's path (reached
  through folders only) with the same content;
- not found: tar must leave no regular file whose name starts with
  "component.xml" (any case) anywhere.
Every disagreement is counted by its class (the mechanisms of the archive and
the kind of disagreement); the first, smallest archive of each class is kept
in --keep (default build/tar-differential/). Exit status 1 when any
disagreement was found.
"""

import argparse
import dataclasses
import hashlib
import multiprocessing
import os
import random
import shutil
import stat
import subprocess
import sys
import tempfile
import time

DESC = b"usr/share/fleetwright/p/component.xml"
REAL = b'<meta><product id="P-REAL" version="1.0"/></meta>\n'
FAKE = b'<meta><product id="P-HIDDEN" version="7.7.7"/></meta>\n'
BLOCK = 512

# --------------------------------------------------------------------------
# Byte-level building blocks.


def octal(value, width, style="gnu"):
    """A numeric field in one of its spellings."""
    if style == "gnu":          # width-1 digits and a NUL
        return b"%0*o" % (width - 1, value) + b"\0"
    if style == "bsd":          # libarchive: digits, blank (and NUL in 8-byte fields)
        if width == 8:
            return b"%0*o" % (width - 2, value) + b" \0"
        return b"%0*o" % (width - 1, value) + b" "
    if style == "full":         # every byte a digit
        return b"%0*o" % (width, value)
    if style == "short":        # no leading zeros
        return (b"%o" % value + b"\0").ljust(width, b"\0")
    if style == "lead-nul":     # a NUL, then digits
        return b"\0" + b"%0*o" % (width - 2, value) + b"\0"
    if style == "lead-blank":
        return (b"%o" % value).rjust(width - 1, b" ") + b"\0"
    if style == "trail-blanks":
        return (b"%o" % value + b" ").ljust(width, b" ")
    if style == "trail-junk":
        return b"%0*o" % (width - 3, value) + b"\0x\0"
    if style == "tab":
        return b"\t" + b"%0*o" % (width - 2, value)
    if style == "b256":
        return b"\x80" + value.to_bytes(width - 1, "big")
    if style == "b256-neg":
        return b"\xff" * width
    if style == "plus":
        return b"+" + b"%0*o" % (width - 2, value) + b"\0"
    if style == "digit8":
        return b"%0*o" % (width - 2, value) + b"8"[0:1] + b"\0"
    if style == "empty":
        return b"\0" * width
    if style == "blanks":
        return b" " * width
    raise ValueError(style)


NUM_STYLES = ["gnu", "bsd", "full", "short", "lead-nul", "lead-blank", "trail-blanks",
              "trail-junk", "tab", "b256", "b256-neg", "plus", "digit8", "empty", "blanks"]

MAGICS = {
    "posix": b"ustar\x0000",
    "gnu": b"ustar  \0",
    "v7": b"\0" * 8,
    "posix-blank-version": b"ustar\0  ",
    "posix-nul-version": b"ustar\0\0\0",
    "gnu-nul": b"ustar \0\0",
    "upper": b"USTAR\x0000",
    "posix-no-nul": b"ustar000",
    "junk": b"tarus\x0000",
}


@dataclasses.dataclass
class H:
    """A header block with the fields set one by one."""

    name: bytes
    typ: bytes = b"0"
    size: int = 0
    link: bytes = b""
    magic: object = "posix"
    prefix: bytes = b""
    size_style: str = "gnu"
    other_style: str = "gnu"
    sum_style: str = "gnu"
    uname: bytes = b"root"
    dev_style: object = None
    raw_name: object = None
    tail: bytes = b""       # bytes for 500..512
    pokes: list = dataclasses.field(default_factory=list)  # (offset, bytes) applied before the check sum

    def build(self):
        h = bytearray(BLOCK)

        def put(off, data, width):
            data = bytes(data)[:width]
            h[off:off + len(data)] = data
        put(0, self.raw_name if self.raw_name is not None else self.name, 100)
        put(100, octal(0o755 if self.typ == b"5" else 0o644, 8, self.other_style), 8)
        put(108, octal(0, 8, self.other_style), 8)
        put(116, octal(0, 8, self.other_style), 8)
        put(124, octal(self.size, 12, self.size_style), 12)
        put(136, octal(0o15311201466, 12, self.other_style), 12)
        h[156] = self.typ[0] if self.typ else 0
        put(157, self.link, 100)
        magic = MAGICS.get(self.magic, self.magic) if isinstance(self.magic, str) else self.magic
        put(257, magic, 8)
        if self.magic != "v7":
            put(265, self.uname, 32)
            put(297, self.uname, 32)
        dev = self.dev_style
        if dev is None:
            dev = "empty" if self.magic in ("gnu", "v7") else "gnu"
        put(329, octal(0, 8, dev), 8)
        put(337, octal(0, 8, dev), 8)
        put(345, self.prefix, 155)
        put(500, self.tail, 12)
        for off, data in self.pokes:
            h[off:off + len(data)] = data
        h[148:156] = b" " * 8
        unsigned = sum(h)
        signed = sum(b - 256 if b > 127 else b for b in h)
        style = self.sum_style
        if style == "gnu":
            f = b"%06o\0 " % unsigned
        elif style == "seven":
            f = b"%07o\0" % unsigned
        elif style == "blank-nul":
            f = b"%06o \0" % unsigned
        elif style == "blanks":
            f = b"%06o  " % unsigned
        elif style == "lead-blank":
            f = b" %06o\0" % unsigned
        elif style == "short":
            f = (b"%o\0" % unsigned).ljust(8, b" ")
        elif style == "signed":
            f = b"%06o\0 " % (signed & 0o777777) if signed >= 0 else b"%06o\0 " % unsigned
        elif style == "wrong":
            f = b"%06o\0 " % (unsigned + 1)
        elif style == "eight":
            f = b"%08o" % unsigned
        else:
            raise ValueError(style)
        h[148:156] = f[:8].ljust(8, b"\0")
        return bytes(h)


def pad(data):
    return data + b"\0" * ((-len(data)) % BLOCK)


def pax_record(key, value, style="canon"):
    body = b" " + key + b"=" + value + b"\n"
    if style == "two-blanks":
        body = b" " + body
    elif style == "tab":
        body = b"\t" + body[1:]
    elif style == "blank-tab":
        body = b" \t" + body[1:]
    elif style == "blank-before-eq":
        body = b" " + key + b" =" + value + b"\n"
    elif style == "no-newline":
        body = body[:-1]
    n = len(body) + 1
    while len(b"%d" % n) + len(body) != n:
        n = len(b"%d" % n) + len(body)
    if style == "lead-zero":
        return b"0%d" % (n + 1) + body
    if style == "long-by-one":
        return b"%d" % (n + 1) + body + b"\n"
    if style == "short-by-one":
        return b"%d" % (n - 1) + body
    if style == "lead-blank":
        return b" %d" % (n + 1) + body
    if style == "plus":
        return b"+%d" % (n + 1) + body
    return b"%d" % n + body


PAX_STYLES = ["canon", "two-blanks", "tab", "blank-tab", "blank-before-eq", "no-newline",
              "lead-zero", "long-by-one", "short-by-one", "lead-blank", "plus"]


def pax_header(records, typ=b"x", magic="posix", name=b"./PaxHeaders/x", **kw):
    return H(name, typ, len(records), magic=magic, **kw).build() + pad(records)


def long_name(name, typ=b"L", size=None, data=None, magic="gnu", hname=b"././@LongLink", **kw):
    data = name + b"\0" if data is None else data
    size = len(data) if size is None else size
    return H(hname, typ, size, magic=magic, **kw).build() + pad(data)


def entry(name, data=b"", typ=b"0", link=b"", **kw):
    size = len(data) if typ in (b"0", b"\0", b"7") else kw.pop("size", 0)
    kw.pop("size", None)
    return H(name, typ, size, link=link, **kw).build() + (pad(data) if typ in (b"0", b"\0", b"7") else b"")


def end(style="two"):
    if style == "two":
        return b"\0" * 1024
    if style == "record":
        return b"\0" * 10240
    if style == "one":
        return b"\0" * 512
    if style == "none":
        return b""
    if style == "one-junk":
        return b"\0" * 512 + b"x" * 512
    raise ValueError(style)


# --------------------------------------------------------------------------
# Scenarios: each gives the archive's bytes and the mechanisms it used.

NAME_SPELLINGS = [
    (b"./" + DESC, "dot-slash"), (DESC, "plain"), (b"/" + DESC, "absolute"),
    (b"//" + DESC, "double-abs"), (b"./usr//share/fleetwright/p/component.xml", "double-slash"),
    (b"usr/share/./fleetwright/p/component.xml", "inner-dot"),
    (b"usr/share/x/../fleetwright/p/component.xml", "dotdot"),
    (b"././" + DESC, "dot-dot-slash"), (DESC + b"/", "trailing-slash"),
    (b"usr/share/fleetwright/p/Component.XML", "case"),
    (b"usr/share/fleetwright/p/component.xml.d", "suffix"),
    (b"usr/share/fleetwright/p/component.xml/.", "slash-dot"),
    (b"../" + DESC, "leading-dotdot"),
]


def pick_name(r, tags):
    name, tag = r.choice(NAME_SPELLINGS) if r.random() < 0.35 else NAME_SPELLINGS[r.randrange(2)]
    tags.append("name:" + tag)
    return name


def sc_pax(r, tags):
    """pax records rename, hide or resize an entry."""
    style = "canon" if r.random() < 0.5 else r.choice(PAX_STYLES)
    typ = r.choice([b"x", b"x", b"g"])
    tags.append("pax:%s:%s" % (typ.decode(), style))
    key = r.choice([b"path", b"path", b"size", b"linkpath", b"GNU.sparse.name", b"PATH",
                    b" path", b"path ", b"comment"])
    tags.append("key:" + key.decode().strip() + ("-blank" if b" " in key else ""))
    real_first = r.random() < 0.3
    if key in (b"path", b"PATH", b" path", b"path ", b"GNU.sparse.name"):
        value = pick_name(r, tags) if r.random() < 0.5 else b"./notes"
        fake_name = DESC if value == b"./notes" else b"./notes"
        recs = pax_record(key, value, style)
        if r.random() < 0.3:
            recs = pax_record(b"comment", b"c") + recs
            tags.append("pax:after-comment")
        if r.random() < 0.2:
            recs += pax_record(key, b"./other")
            tags.append("pax:dup")
        if r.random() < 0.1:
            recs += b"\0junk"
            tags.append("pax:trail-nul")
        hdr = pax_header(recs, typ)
        fake = hdr + entry(fake_name, FAKE if value != b"./notes" else FAKE)
        if value == b"./notes":
            # the pax path takes the description-named entry away
            return (entry(b"./" + DESC, REAL) + fake) if real_first else fake + entry(b"./" + DESC, REAL)
        return (entry(b"./" + DESC, REAL) + fake) if real_first else fake + entry(b"./" + DESC, REAL)
    if key == b"size":
        inner = entry(b"./" + DESC, FAKE)
        recs = pax_record(b"size", b"%d" % len(inner), style)
        return pax_header(recs, typ) + entry(b"./notes", b"", size=0) + inner + entry(b"./" + DESC, REAL)
    if key == b"linkpath":
        recs = pax_record(b"linkpath", r.choice([b"/etc/hostname", b"../x", b"fake.xml", DESC]), style)
        return (entry(b"./usr/share/fleetwright/p/fake.xml", FAKE) + pax_header(recs, typ)
                + entry(b"./" + DESC, b"", typ=r.choice([b"1", b"2"]), link=b"x") + entry(b"./" + DESC, REAL))
    recs = pax_record(b"comment", b"x", style)
    return pax_header(recs, typ) + entry(b"./" + DESC, FAKE) + entry(b"./" + DESC, REAL)


def sc_long(r, tags):
    """GNU long names and long link names, their size and NULs."""
    typ = r.choice([b"L", b"L", b"K"])
    how = "exact" if r.random() < 0.4 else r.choice([
        "exact", "short", "long-nul", "long-junk", "no-nul", "inner-nul", "size0", "two-nul",
        "magic", "hname", "double", "empty"])
    tags.append("long:%s:%s" % (typ.decode(), how))
    name = pick_name(r, tags) if r.random() < 0.3 else b"./" + DESC
    kw = {}
    data = name + b"\0"
    size = None
    if how == "short":
        size = len(name) - r.randrange(1, 8)
    elif how == "long-nul":
        data = name + b"\0" * r.randrange(2, 5)
    elif how == "long-junk":
        data = name + b"\0junk"
    elif how == "no-nul":
        data = name
    elif how == "inner-nul":
        data = b"./notes\0" + name + b"\0"
    elif how == "size0":
        size = 0
    elif how == "two-nul":
        data = name + b"\0\0"
    elif how == "magic":
        kw["magic"] = r.choice(["posix", "v7"])
    elif how == "hname":
        kw["hname"] = b"longname"
    elif how == "empty":
        data = b"\0"
    ln = long_name(name, typ, size=size, data=data, **kw)
    if how == "double":
        ln = long_name(b"./notes", typ) + ln
    if how in ("short",) and r.random() < 0.5:
        # the name runs into the padding
        body = bytearray(ln)
        body += b""
        ln = bytes(body)
    if typ == b"K":
        return (entry(b"./usr/share/fleetwright/p/fake.xml", FAKE) + ln
                + entry(b"./" + DESC, b"", typ=b"1", link=b"x") + entry(b"./" + DESC, REAL))
    header_name = b"./notes" if r.random() < 0.5 else b"./" + DESC
    if r.random() < 0.5:
        return ln + entry(header_name, FAKE) + entry(b"./" + DESC, REAL)
    return entry(b"./" + DESC, REAL) + ln + entry(header_name, FAKE)


def sc_prefix(r, tags):
    """The ustar prefix with and without its magic."""
    magic = "posix" if r.random() < 0.4 else r.choice([
        "posix", "gnu", "v7", "posix-blank-version", "posix-nul-version", "gnu-nul", "upper",
        "posix-no-nul", "junk"])
    how = r.choice(["split", "prefix-slash", "empty-name", "name-full", "dup-slash"])
    tags.append("prefix:%s:%s" % (magic, how))
    prefix, name = b"usr/share/fleetwright/p", b"component.xml"
    if how == "prefix-slash":
        prefix += b"/"
    elif how == "empty-name":
        prefix, name = b"usr/share/fleetwright/p/component.xml", b""
    elif how == "name-full":
        name = b"component.xml" + b"x" * 87
    elif how == "dup-slash":
        name = b"/component.xml"
    h = H(name, b"0", len(FAKE), magic=magic, prefix=prefix).build() + pad(FAKE)
    real = entry(b"./" + DESC, REAL)
    if r.random() < 0.5:
        return h + real
    return real + h


def sc_numbers(r, tags):
    """Spellings of numeric fields: an entry whose data hides a fake entry."""
    style = r.choice(["gnu", "bsd", "full", "b256"]) if r.random() < 0.4 else r.choice(NUM_STYLES)
    field = r.choice(["size", "size", "other", "dev"])
    tags.append("num:%s:%s" % (field, style))
    inner = entry(b"./" + DESC, FAKE)
    kw = {}
    if field == "size":
        kw["size_style"] = style
    elif field == "other":
        kw["other_style"] = style
    else:
        kw["dev_style"] = style
    kw["magic"] = r.choice(["posix", "gnu", "v7"])
    tags.append("magic:" + kw["magic"])
    if field == "size":
        outer = H(b"./notes", b"0", len(inner), **kw).build()
        return outer + inner + entry(b"./" + DESC, REAL)
    return H(b"./" + DESC, b"0", len(FAKE), **kw).build() + pad(FAKE) + entry(b"./" + DESC, REAL)


def sc_sum(r, tags):
    """Check sum variants."""
    style = r.choice(["gnu", "seven", "blank-nul", "blanks", "lead-blank", "short", "signed",
                      "wrong", "eight"])
    tags.append("sum:" + style)
    hi = b"./usr/share/\xff\xfe/../../" if style == "signed" else b""
    fake = H(b"./" + DESC, b"0", len(FAKE), sum_style=style, uname=b"\xff\xfe\xfd").build() + pad(FAKE)
    if hi:
        pass
    if r.random() < 0.5:
        return fake + entry(b"./" + DESC, REAL)
    return entry(b"./" + DESC, REAL) + fake


TYPES = [b"0", b"\0", b"1", b"2", b"3", b"4", b"5", b"6", b"7", b"A", b"D", b"E", b"I", b"M",
         b"N", b"S", b"V", b"X", b"g", b"x", b"L", b"K", b"Z", b"\x80"]


def sc_type(r, tags):
    """Every type flag, with and without a size."""
    typ = r.choice(TYPES)
    size = r.choice([0, len(FAKE) + 512 + 0, 512])
    magic = r.choice(["posix", "gnu", "v7"])
    tags.append("type:%r:%s:%s" % (typ, "size" if size else "nosize", magic))
    name = pick_name(r, tags) if r.random() < 0.3 else b"./" + DESC
    inner = entry(b"./" + DESC, FAKE)
    h = H(name, typ, len(inner) if size else 0, link=b"./notes" if typ in (b"1", b"2") else b"",
          magic=magic).build()
    body = h + (inner if size else pad(FAKE) if r.random() < 0.5 else b"")
    if r.random() < 0.5:
        return entry(b"./notes", FAKE) + body + entry(b"./" + DESC, REAL)
    return entry(b"./" + DESC, REAL) + body


def sc_links(r, tags):
    """Hard and symbolic links to and from the description path."""
    how = r.choice(["sym-folder-before", "sym-folder-after", "hard-named", "sym-at-desc",
                    "sym-at-desc-abs", "hard-to-desc", "sym-then-through", "hard-to-sym",
                    "sym-parent-dot", "sym-trailing", "hard-folder", "sym-grandparent",
                    "desc-then-folder-link", "sym-dot", "hard-to-sym-folder"])
    tags.append("link:" + how)
    real = entry(b"./" + DESC, REAL)
    q = entry(b"./usr/share/fleetwright/q/component.xml", FAKE)
    if how == "sym-folder-before":
        return (q + entry(b"./usr/share/fleetwright/p", typ=b"2", link=b"q")
                + entry(b"./" + DESC, REAL))
    if how == "sym-folder-after":
        return real + entry(b"./usr/share/fleetwright/p", typ=b"2", link=b"q") + q
    if how == "hard-named":
        return entry(b"./fake", FAKE) + entry(b"./" + DESC, typ=b"1", link=b"./fake") + real
    if how == "sym-at-desc":
        return entry(b"./fake.xml", FAKE) + entry(b"./" + DESC, typ=b"2", link=b"../../../../fake.xml") + real
    if how == "sym-at-desc-abs":
        return real + entry(b"./" + DESC, typ=b"2", link=b"/etc/hostname")
    if how == "hard-to-desc":
        return real + entry(b"./h", typ=b"1", link=b"./" + DESC) + entry(b"./h", FAKE)
    if how == "sym-then-through":
        return (real + entry(b"./s", typ=b"2", link=b"usr/share/fleetwright/p")
                + entry(b"./s/component.xml", FAKE))
    if how == "hard-to-sym":
        return (entry(b"./s", typ=b"2", link=b"usr/share/fleetwright/p") + real
                + entry(b"./h", typ=b"1", link=b"./s") + entry(b"./h/component.xml", FAKE))
    if how == "sym-parent-dot":
        return (q + entry(b"./usr/share/fleetwright/p/.", typ=b"2", link=b"q")
                + entry(b"./" + DESC, REAL))
    if how == "sym-trailing":
        return (q + entry(b"./usr/share/fleetwright/p/", typ=b"2", link=b"q")
                + entry(b"./" + DESC, REAL))
    if how == "hard-folder":
        return (q + entry(b"./usr/share/fleetwright/p", typ=b"1", link=b"./usr/share/fleetwright/q")
                + entry(b"./" + DESC, REAL))
    if how == "sym-grandparent":
        return (entry(b"./x/fleetwright/p/component.xml", FAKE)
                + entry(b"./usr/share", typ=b"2", link=b"../x") + entry(b"./" + DESC, REAL))
    if how == "desc-then-folder-link":
        return (entry(b"./usr/share/fleetwright/q/", typ=b"5") + real
                + entry(b"./usr/share/fleetwright/p", typ=b"2", link=b"q")
                + entry(b"./usr/share/fleetwright/p/component.xml", FAKE))
    if how == "sym-dot":
        return (entry(b"./usr/share/fleetwright/p/", typ=b"5")
                + entry(b"./usr/share/fleetwright/p/x", typ=b"2", link=b".")
                + entry(b"./usr/share/fleetwright/p/x/component.xml", FAKE) + real)
    # hard link to a symbolic link to a folder, the description through it
    return (entry(b"./usr/share/fleetwright/q/", typ=b"5")
            + entry(b"./s", typ=b"2", link=b"usr/share/fleetwright/q")
            + entry(b"./usr/share/fleetwright/p", typ=b"1", link=b"./s")
            + entry(b"./" + DESC, FAKE))


def sc_names(r, tags):
    """Spellings of the name: the fake in one, the real in another."""
    n1 = pick_name(r, tags)
    n2 = pick_name(r, tags)
    typ = r.choice([b"0", b"0", b"5", b"\0"])
    tags.append("first-type:%r" % typ)
    magic = "v7" if typ == b"\0" else r.choice(["posix", "gnu"])
    first = entry(n1, FAKE if typ != b"5" else b"", typ=typ, magic=magic)
    if r.random() < 0.3:
        tags.append("order:real-first")
        return entry(n2, REAL) + first
    return first + entry(n2, REAL)


def sc_end(r, tags):
    style = r.choice(["two", "record", "one", "none", "one-junk"])
    tags.append("end:" + style)
    if r.random() < 0.5:
        return entry(b"./" + DESC, REAL) + end(style) + entry(b"./" + DESC, FAKE)
    return entry(b"./notes", b"n") + end(style) + entry(b"./" + DESC, FAKE) + end("two")


def sc_canonical(r, tags):
    """Canonical forms only: the fake and the real compete by order, renames,
    long names, the prefix, folders and links."""
    how = r.choice(["pax-rename-fake-in", "pax-rename-real-out", "long-fake-in",
                    "long-real-out", "prefix-fake", "folder-at-desc", "v7-folder-at-desc",
                    "fake-then-real", "real-then-fake", "fake-other-case", "sym-to-fake",
                    "sym-parent", "hard-parent", "file-parent", "fifo-at-desc", "dev-at-desc",
                    "real-then-sym-parent", "real-then-below", "real-then-file-parent",
                    "hard-from-desc", "pax-linkpath-sym", "long-link-sym"])
    tags.append("canon:" + how)
    d = b"./" + DESC
    real = entry(d, REAL)
    fake = entry(d, FAKE)
    if how == "pax-rename-fake-in":
        return pax_header(pax_record(b"path", d)) + entry(b"./notes", FAKE) + real
    if how == "pax-rename-real-out":
        return pax_header(pax_record(b"path", b"./notes")) + fake + real
    if how == "long-fake-in":
        return long_name(d + b"/" if r.random() < 0.1 else d) + entry(b"./notes", FAKE, magic="gnu") + real
    if how == "long-real-out":
        return long_name(b"./notes") + entry(d, FAKE, magic="gnu") + real
    if how == "prefix-fake":
        return (H(b"component.xml", b"0", len(FAKE), prefix=b"./usr/share/fleetwright/p").build()
                + pad(FAKE) + real)
    if how == "folder-at-desc":
        return entry(d + b"/", typ=b"5") + real
    if how == "v7-folder-at-desc":
        return entry(d + b"/", typ=b"\0", magic="v7") + real
    if how == "fake-then-real":
        return fake + real
    if how == "real-then-fake":
        return real + fake
    if how == "fake-other-case":
        return entry(b"./usr/share/fleetwright/p/COMPONENT.xml", FAKE) + real
    if how == "sym-to-fake":
        return entry(b"./fake.xml", FAKE) + entry(d, typ=b"2", link=b"../../../../fake.xml") + real
    if how == "sym-parent":
        return (entry(b"./usr/share/fleetwright/q/component.xml", FAKE)
                + entry(b"./usr/share/fleetwright/p", typ=b"2", link=b"q") + real)
    if how == "hard-parent":
        return (entry(b"./usr/share/fleetwright/q/", typ=b"5")
                + entry(b"./usr/share/fleetwright/p", typ=b"1", link=b"./usr/share/fleetwright/q")
                + real)
    if how == "file-parent":
        return entry(b"./usr/share/fleetwright/p", FAKE) + real
    if how == "fifo-at-desc":
        return entry(d, typ=b"6") + real
    if how == "dev-at-desc":
        return entry(d, typ=r.choice([b"3", b"4"])) + real
    if how == "real-then-sym-parent":
        return (real + entry(b"./usr/share/fleetwright/p", typ=b"2", link=b"q")
                + entry(b"./usr/share/fleetwright/q/component.xml", FAKE))
    if how == "real-then-below":
        return real + entry(d + b"/x", FAKE)
    if how == "real-then-file-parent":
        return real + entry(b"./usr/share/fleetwright/p", FAKE)
    if how == "hard-from-desc":
        return real + entry(b"./h", typ=b"1", link=d) + entry(b"./h", FAKE)
    if how == "pax-linkpath-sym":
        return (entry(b"./usr/share/fleetwright/q/component.xml", FAKE)
                + pax_header(pax_record(b"linkpath", b"q"))
                + entry(b"./usr/share/fleetwright/p", typ=b"2", link=b"x") + real)
    return (entry(b"./usr/share/fleetwright/q/component.xml", FAKE)
            + long_name(b"q", b"K") + entry(b"./usr/share/fleetwright/p", typ=b"2", link=b"x", magic="gnu")
            + real)


SOUP_PATHS = [b"usr", b"usr/share", b"usr/share/fleetwright", b"usr/share/fleetwright/p",
              b"usr/share/fleetwright/q", DESC, DESC, DESC, b"usr/share/fleetwright/q/component.xml",
              b"s", b"s/component.xml", b"usr/share/fleetwright/p/x",
              b"usr/share/fleetwright/p/Component.xml", b"usr/share/fleetwright/p/x/component.xml",
              DESC + b"/x"]
SOUP_TARGETS = [b"q", b"p", b"../q", b"usr/share/fleetwright/q", b"usr/share/fleetwright/p",
                b"/etc", b".", b"component.xml", b"./" + DESC, b"./s", b"x"]


def soup_entry(r, tags, path, typ, data, link):
    """One canonical entry, named by a canonical mechanism chosen at random."""
    name = (b"./" if r.random() < 0.6 else b"") + path + (b"/" if typ == b"5" else b"")
    how = r.choice(["plain", "plain", "pax", "long", "prefix"])
    tags.append("soup:%s" % how)
    if how == "pax":
        recs = pax_record(b"path", name)
        if link:
            recs += pax_record(b"linkpath", link)
        # the header's own name is a stand-in, as Python's tarfile writes it
        return (pax_header(recs)
                + H(b"x" + (b"/" if typ == b"5" else b""), typ, len(data) if typ == b"0" else 0,
                    link=link[:100]).build()
                + (pad(data) if typ == b"0" else b""))
    if how == "long":
        head = long_name(name)
        if link and r.random() < 0.5:
            head = long_name(link, b"K") + head
        return head + entry(name[:100], data, typ=typ, link=link[:100], magic="gnu")
    if how == "prefix" and b"/" in path:
        cut = path.rindex(b"/")
        prefix = (b"./" if r.random() < 0.5 else b"") + path[:cut]
        return (H(path[cut + 1:] + (b"/" if typ == b"5" else b""), typ,
                  len(data) if typ == b"0" else 0, link=link, prefix=prefix).build()
                + (pad(data) if typ == b"0" else b""))
    return entry(name, data, typ=typ, link=link, magic=r.choice(["posix", "gnu"]))


def sc_soup(r, tags):
    """Canonical entries only, of paths and links around the description."""
    out = []
    for _ in range(r.randrange(2, 7)):
        path = r.choice(SOUP_PATHS)
        typ = r.choice([b"0", b"0", b"0", b"5", b"5", b"2", b"2", b"1", b"6"])
        data = r.choice([FAKE, REAL, b"other\n"]) if typ == b"0" else b""
        link = r.choice(SOUP_TARGETS) if typ in (b"1", b"2") else b""
        tags.append("soup-entry:%s:%r" % (path.decode(), typ))
        out.append(soup_entry(r, tags, path, typ, data, link))
    return b"".join(out)


SCENARIOS = [sc_pax, sc_long, sc_prefix, sc_numbers, sc_sum, sc_type, sc_links, sc_names,
             sc_end, sc_canonical, sc_canonical, sc_canonical, sc_soup, sc_soup, sc_soup,
             sc_soup]


def mutate(r, data, tags):
    """Random byte changes in one header block (check sum made right or not)."""
    blocks = len(data) // BLOCK
    if blocks == 0:
        return data
    b = bytearray(data)
    for _ in range(r.randrange(1, 4)):
        i = r.randrange(blocks) * BLOCK
        if not any(b[i:i + BLOCK]):
            continue
        off = r.choice([0, 99, 100, 124, 125, 135, 136, 156, 157, 257, 263, 265, 329, 345,
                        r.randrange(BLOCK)])
        b[off + i] = r.choice([0, 0x20, 0x2f, 0x2e, 0x30, 0x37, 0x38, 0x80, 0xff, 0x0a,
                               r.randrange(256)])
        tags.append("mut:%d" % off)
        if r.random() < 0.8:
            h = b[i:i + BLOCK]
            h[148:156] = b" " * 8
            b[i + 148:i + 156] = (b"%06o\0 " % sum(h))
    return bytes(b)


def make_archive(seed, index, only=None):
    r = random.Random("%d:%d" % (seed, index))
    tags = []
    parts = []
    scenarios = [sc for sc in SCENARIOS if not only or sc.__name__ in only]
    for _ in range(r.choice([1, 1, 1, 2])):
        sc = r.choice(scenarios)
        tags.append(sc.__name__)
        parts.append(sc(r, tags))
    if r.random() < 0.3:
        parts.insert(0, entry(b"./usr/", typ=b"5") + entry(b"./usr/share/", typ=b"5"))
    data = b"".join(parts)
    if r.random() < 0.15:
        data = mutate(r, data, tags)
    if not any("end:" in t for t in tags):
        data += end(r.choice(["two", "two", "two", "record", "none", "one"]) if r.random() < 0.2 else "two")
    return data, tags


# --------------------------------------------------------------------------
# The comparison.


def tar_extract(archive, folder):
    env = dict(os.environ)
    env.pop("TAR_OPTIONS", None)
    env["LC_ALL"] = "C"
    try:
        subprocess.run(["tar", "-x", "-p", "--no-same-owner", "-f", archive,
                        "--warning=no-timestamp"], cwd=folder, env=env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=20)
    except subprocess.TimeoutExpired:
        pass


def regular_at(root, path):
    """The content of the regular file tar left at path, reached through folders only."""
    parts = path.split(b"/")
    cur = root
    for i, part in enumerate(parts):
        cur = os.path.join(cur, part)
        try:
            st = os.lstat(cur)
        except OSError:
            return None
        if i + 1 < len(parts):
            if not stat.S_ISDIR(st.st_mode):
                return None
        elif not stat.S_ISREG(st.st_mode):
            return None
    with open(cur, "rb") as f:
        return f.read()


def descriptions_left(root):
    found = []
    for dirpath, dirnames, filenames in os.walk(root):
        for n in filenames + dirnames:
            p = os.path.join(dirpath, n)
            if n.lower().startswith(b"component.xml"):
                try:
                    if stat.S_ISREG(os.lstat(p).st_mode):
                        found.append(p[len(root) + 1:])
                except OSError:
                    pass
    return found


def compare(line, root):
    """None when the reader agrees with tar, else the kind of disagreement."""
    fields = line.split("\t")
    outcome, member, digest = fields[1], fields[2], fields[3]
    if outcome in ("refused", "toolarge"):
        return None
    if outcome == "written":
        content = regular_at(root, bytes.fromhex(member))
        if content is None:
            return "stored-but-tar-leaves-no-file-there"
        if hashlib.sha256(content).hexdigest() != digest:
            return "stored-other-content-than-tar"
        return None
    if outcome == "notfound":
        if descriptions_left(root):
            return "notfound-but-tar-leaves-a-description"
        return None
    return "reader-" + outcome


def run_chunk(args):
    seed, first, count, reader, workdir, only = args
    chunk = tempfile.mkdtemp(prefix="c%d-" % first, dir=workdir)
    try:
        paths, tagsets = [], []
        for i in range(first, first + count):
            data, tags = make_archive(seed, i, only)
            p = os.path.join(chunk, "%d.tar" % i)
            with open(p, "wb") as f:
                f.write(data)
            paths.append(p)
            tagsets.append(tags)
        out = subprocess.run([reader], input="\n".join(paths) + "\n", capture_output=True,
                             text=True, check=True).stdout.splitlines()
        if len(out) != len(paths):
            raise RuntimeError("tar_read gave %d lines for %d archives" % (len(out), len(paths)))
        results = []
        outcomes = {}
        for p, tags, line in zip(paths, tagsets, out):
            outcome = line.split("\t")[1]
            outcomes[outcome] = outcomes.get(outcome, 0) + 1
            folder = p + ".x"
            os.mkdir(folder)
            tar_extract(p, folder)
            kind = compare(line, folder.encode())
            if kind:
                with open(p, "rb") as f:
                    data = f.read()
                scen = sorted(set(t for t in tags if t.startswith("sc_") or ":" in t))
                results.append((kind, " ".join(scen), data, line))
            shutil.rmtree(folder, ignore_errors=True)
            os.unlink(p)
        return count, outcomes, results
    finally:
        shutil.rmtree(chunk, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--count", type=int, default=10000)
    ap.add_argument("--start", type=int, default=0, help="index of the first archive")
    ap.add_argument("--jobs", type=int, default=os.cpu_count())
    ap.add_argument("--chunk", type=int, default=500)
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    ap.add_argument("--reader", default=os.path.join(root, "build", "tests", "tar_read"))
    ap.add_argument("--keep", default=os.path.join(root, "build", "tar-differential"))
    ap.add_argument("--workdir", default="/dev/shm" if os.path.isdir("/dev/shm") else None)
    ap.add_argument("--only", action="append",
                    help="a scenario to draw from (sc_pax, sc_soup, ...; repeatable)")
    a = ap.parse_args()
    os.makedirs(a.keep, exist_ok=True)
    work = tempfile.mkdtemp(prefix="tar-differential-", dir=a.workdir)
    started = time.time()
    jobs = [(a.seed, s, min(a.chunk, a.start + a.count - s), a.reader, work, a.only)
            for s in range(a.start, a.start + a.count, a.chunk)]
    done = 0
    totals = {}
    classes = {}
    try:
        with multiprocessing.Pool(a.jobs) as pool:
            for count, outcomes, results in pool.imap_unordered(run_chunk, jobs):
                done += count
                for k, v in outcomes.items():
                    totals[k] = totals.get(k, 0) + v
                for kind, scen, data, line in results:
                    key = kind + " | " + scen
                    c = classes.setdefault(key, [0, None, None])
                    c[0] += 1
                    if c[1] is None or len(data) < len(c[1]):
                        c[1], c[2] = data, line
                if done % (a.chunk * 40) < a.chunk or done == a.count:
                    print("%d archives, %.0f s, %d disagreements in %d classes" % (
                        done, time.time() - started, sum(c[0] for c in classes.values()),
                        len(classes)), flush=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    elapsed = time.time() - started
    for n, (key, (count, data, line)) in enumerate(sorted(classes.items())):
        name = os.path.join(a.keep, "class-%03d.tar" % n)
        with open(name, "wb") as f:
            f.write(data)
        with open(name + ".txt", "w") as f:
            f.write("%s\n%d archives\n%s\n" % (key, count, line))
        print("DISAGREEMENT %s: %d archives, kept %s" % (key, count, name))
    print("seed %d, archives %d..%d: %d archives in %.1f s; outcomes %s; %d disagreements in %d classes"
          % (a.seed, a.start, a.start + a.count - 1, done, elapsed,
             " ".join("%s=%d" % kv for kv in sorted(totals.items())),
             sum(c[0] for c in classes.values()), len(classes)))
    return 1 if classes else 0


if __name__ == "__main__":
    sys.exit(main())
