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
archives. The grammar scenarios (--only grammar) give every spelling the
reader's grammar takes, each with near misses just outside it: numeric fields
and check sums, the star/node time fields with prefixes up to 155 bytes, the
GNU atime and ctime, the data of L and K records, an L and an x for one
entry, pax sizes, hard links with a size, a lone zero block, GNU and pax
(0.0, 0.1, 1.0) sparse files, and entries through links.

Each archive is read by the reader (`tar_read`, one process for a chunk of
archives) and extracted by GNU tar as `dpkg-deb -x` runs it (`tar -x -p -f -
--warning=no-timestamp`, fed through a pipe, in a fresh folder; with
--no-same-owner, as a non-privileged extraction), and the two are compared:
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
    sum_style: object = "gnu"  # a style name, or a callable (unsigned, signed) -> field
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
        if callable(style):         # a spelling of its own: given both sums, gives the field
            f = style(unsigned, signed)
        elif style == "gnu":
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


# --------------------------------------------------------------------------
# Scenarios of the reader's grammar: every spelling it takes, each with near
# misses just outside it, the fake and the real description competing
# through them.

FIELDS = {"mode": (100, 8), "uid": (108, 8), "gid": (116, 8), "size": (124, 12),
          "mtime": (136, 12), "devmajor": (329, 8), "devminor": (337, 8)}
NUM_IN = ["pad", "pad", "pad", "gnu", "fill", "nul", "b256", "neg256"]
NUM_NEAR = ["lead-nul", "lead-ws", "tail-tab", "junk-after", "blank-mid", "blanks",
            "blank-nul", "plus", "digit8", "b256-fits", "neg256"]
NOTES = b"./notes"
D = b"./" + DESC
FOLDER = b"usr/share/fleetwright"
P, Q = FOLDER + b"/p", FOLDER + b"/q"
TIME = 0o15311201466


def longpath(n):
    """A description path of exactly n (438..692) bytes, parts of at most 255."""
    return FOLDER + b"/" + b"d" * 200 + b"/" + b"e" * 200 + b"/" + b"f" * (n - 438) + b"/component.xml"


def spell(r, value, width, form):
    """A numeric field holding value, in the grammar ("pad": blanks, the digits
    with or without leading zeros, then NULs and blanks; "gnu"; "fill": digits
    filling the field; "nul": all NULs; "b256"; "neg256": negative base-256,
    for times only) or just outside it. "nul" and "blank-nul" hold 0, "b256"
    at least 8^(width-1), "neg256" a negative number."""
    if form in ("nul", "blank-nul"):
        return b"\0" * width if form == "nul" else b" ".ljust(width, b"\0")
    if form == "b256":
        return b"\x80" + max(value, 8 ** (width - 1)).to_bytes(width - 1, "big")
    if form == "b256-fits":
        return b"\x80" + value.to_bytes(width - 1, "big")
    if form == "neg256":
        return (256 ** width - r.choice([1, 2 ** 31, 2 ** 40])).to_bytes(width, "big")
    digits = b"%o" % value
    if form == "pad":
        room = width - len(digits)
        zeros = r.randrange(room + 1)
        blanks = r.randrange(room - zeros + 1)
        tail = bytes(r.choice(b"\0 ") for _ in range(room - zeros - blanks))
        return b" " * blanks + b"0" * zeros + digits + tail
    if form == "gnu":
        return b"%0*o\0" % (width - 1, value)
    if form == "fill":
        return b"%0*o" % (width, value)
    body = {"lead-nul": b"\0" + digits + b"\0", "tail-tab": digits + b"\t",
            "lead-ws": bytes([r.choice(b"\t\n\v\f\r")]) + digits + b"\0",
            "junk-after": digits + b"\0" + bytes([r.choice(b"x7/\x80")]), "blank-mid": digits + b" 7\0",
            "blanks": b" " * width, "plus": b"+" + digits + b"\0", "digit8": digits + b"8\0"}[form]
    return body[:width].ljust(width, b"\0")


def pick_form(r, near_share=0.4, inside=NUM_IN, near=NUM_NEAR):
    return r.choice(near) if r.random() < near_share else r.choice(inside)


def compete(r, tags, fake, path=DESC, real=None):
    """The fake before or after the real description (at path), or alone."""
    real = named(r, path, REAL) if real is None else real
    order = r.choice(["fake-first", "real-first", "fake-only"])
    tags.append("order:" + order)
    return {"fake-first": fake + real, "real-first": real + fake, "fake-only": fake}[order]


def named(r, path, data=b"", typ=b"0", link=b""):
    """A canonical entry of path, named plainly, by a pax path or by a long name."""
    name = (b"./" if not path.startswith(b"./") else b"") + path + (b"/" if typ == b"5" else b"")
    hows = ["plain", "pax", "long"] if len(name) <= 100 else ["pax", "long"]
    how = r.choice(hows)
    regular = typ == b"0"
    body, size = (pad(data), len(data)) if regular else (b"", 0)
    if how == "pax":
        return pax_header(pax_record(b"path", name)) + H(b"x", typ, size, link=link).build() + body
    if how == "long":
        return long_name(name) + H(name[:100], typ, size, link=link, magic="gnu").build() + body
    return H(name, typ, size, link=link, magic=r.choice(["posix", "gnu"])).build() + body


def mkpath(n):
    """A relative folder path of exactly n bytes below usr/share/fleetwright."""
    if n <= len(FOLDER) + 1:
        return b"d" * n
    return FOLDER + b"/" + b"d" * (n - len(FOLDER) - 1)


def sc_numeric(r, tags):
    """Every numeric field in the spellings of the grammar (blank-padded, all
    NULs, digits filling the field, base-256 where the value needs it, negative
    base-256 in the time) and just outside it (a NUL before the digits, tabs,
    bytes after the end, all blanks, base-256 of a value that fits)."""
    name = r.choice(["size"] * 4 + ["mode", "uid", "gid", "mtime", "mtime", "devmajor",
                                    "devminor"])
    form = pick_form(r)
    off, width = FIELDS[name]
    magic = r.choice(["posix", "gnu", "v7"])
    inner = entry(D, FAKE)
    if name == "size":
        carrier = r.choice(["hide", "hide", "desc", "hard", "folder", "empty"])
        tags += ["num:size:%s:%s" % (form, carrier), "magic:" + magic]
        if carrier == "hide":       # an entry whose data hides a fake one
            h = H(NOTES, b"0", magic=magic, pokes=[(off, spell(r, len(inner), width, form))])
            return compete(r, tags, h.build() + inner)
        if carrier == "desc":       # the real description itself
            h = H(D, b"0", magic=magic, pokes=[(off, spell(r, len(REAL), width, form))])
            return h.build() + pad(REAL)
        if carrier == "hard":       # tar reads no data for a hard link, whatever its size
            h = H(b"./h", b"1", link=NOTES, magic=magic, pokes=[(off, spell(r, len(inner), width, form))])
            return compete(r, tags, entry(NOTES, b"n") + h.build() + inner)
        if carrier == "folder":     # nor for a folder
            value = r.choice([0, 0, len(inner)])
            h = H(P + b"/", b"5", magic=magic, pokes=[(off, spell(r, value, width, form))])
            return compete(r, tags, h.build() + (inner if value else b""))
        h = H(D, b"0", magic=magic, pokes=[(off, spell(r, 0, width, form))])
        return h.build() + (entry(D, FAKE) if r.random() < 0.3 else b"")
    value = r.choice({"mode": [0o644, 0o755, 0o600, 0, 0o4755], "uid": [0, 1000, 2 ** 32 - 1, 2 ** 32],
                      "gid": [0, 1000, 2 ** 32 - 1, 2 ** 32], "mtime": [TIME, 0, 8 ** 11 + 7, 2 ** 40],
                      "devmajor": [0, 8, 259, 2 ** 32 - 1, 2 ** 32],
                      "devminor": [0, 1, 2 ** 20, 2 ** 32]}[name])
    if value >= 8 ** (width - 1) and form not in ("b256", "b256-fits", "neg256"):
        form = "b256"
    raw = spell(r, value, width, form)
    carrier = r.choice(["fake", "fake", "real", "folder"] + (["dev"] if name.startswith("dev") else []))
    tags += ["num:%s:%s:%s" % (name, form, carrier), "magic:" + magic]
    if carrier == "fake":
        return compete(r, tags, H(D, b"0", len(FAKE), magic=magic, pokes=[(off, raw)]).build() + pad(FAKE))
    if carrier == "real":
        return H(D, b"0", len(REAL), magic=magic, pokes=[(off, raw)]).build() + pad(REAL)
    if carrier == "folder":
        return H(P + b"/", b"5", magic=magic, pokes=[(off, raw)]).build() + named(r, DESC, REAL)
    dev = H(b"./dev", r.choice([b"3", b"4"]), magic=r.choice(["posix", "gnu"]), pokes=[(off, raw)])
    return compete(r, tags, dev.build() + entry(D, FAKE))


SUM_IN = ["gnu", "seven-nul", "seven-blank", "blank-nul", "lead-blank", "fill", "pad"]
SUM_NEAR = ["signed", "plus-one", "minus-one", "lead-nul", "lead-tab", "junk-after", "b256", "nul"]


SUM_FORMATS = {"gnu": b"%06o\0 ", "seven-nul": b"%07o\0", "seven-blank": b"%07o ",
               "blank-nul": b"%06o \0", "fill": b"%08o", "lead-nul": b"\0%06o\0",
               "lead-tab": b"\t%06o\0", "junk-after": b"%06o\0x"}


def sum_spelling(r, form):
    """A check sum spelling: (unsigned sum, signed sum) -> the 8 bytes."""
    if form in SUM_FORMATS:
        return lambda u, s: SUM_FORMATS[form] % u
    return {"pad": lambda u, s: spell(r, u, 8, "pad"),
            "lead-blank": lambda u, s: b" %05o\0 " % u if u < 8 ** 5 else b" %06o\0" % u,
            "signed": lambda u, s: b"%06o\0 " % (s & 0o777777),
            "plus-one": lambda u, s: b"%06o\0 " % (u + 1), "minus-one": lambda u, s: b"%06o\0 " % (u - 1),
            "b256": lambda u, s: b"\x80" + u.to_bytes(7, "big"), "nul": lambda u, s: b"\0" * 8}[form]


def sc_checksum(r, tags):
    """Each check sum form: six digits NUL blank, seven digits NUL, seven digits
    blank, six digits blank NUL, a leading blank, digits filling the field, any
    blank padding; near misses: the signed sum, off by one, a leading NUL or
    tab, a byte after the end, base-256, all NULs."""
    form = pick_form(r, 0.45, SUM_IN, SUM_NEAR)
    carrier = r.choice(["fake", "hide", "real"])
    magic = "posix" if form == "signed" else r.choice(["posix", "gnu", "v7"])
    tags.append("sum2:%s:%s:%s" % (form, carrier, magic))
    kw = dict(sum_style=sum_spelling(r, form), magic=magic)
    if form == "signed" or r.random() < 0.3:
        kw["uname"] = b"\xff\xfe\xfd"       # the signed and the unsigned sum differ
    if carrier == "fake":
        return compete(r, tags, H(D, b"0", len(FAKE), **kw).build() + pad(FAKE))
    if carrier == "hide":       # tar skips a header of a wrong sum and reads its data as headers
        inner = entry(D, FAKE)
        return compete(r, tags, H(NOTES, b"0", len(inner), **kw).build() + inner)
    return H(D, b"0", len(REAL), **kw).build() + pad(REAL)


def star_times(r, form):
    """The 24 bytes of the star/node time fields at 476 and 488."""
    fixed = {"blank": b"%011o %011o ", "nul": b"%011o\0%011o\0", "mixed": b"%011o %011o\0"}
    if form in fixed:
        return fixed[form] % (TIME, TIME)
    if form == "junk":
        return b"usr/share/fleetwright/q\0"
    return spell(r, TIME, 12, form) + spell(r, TIME, 12, form)


TAILS = {"none": b"", "tar": b"\0" * 8 + b"tar\0", "tar-blank": b"\0" * 8 + b"tar ",
         "mfill-junk": b"x" + b"\0" * 11, "xmagic-junk": b"\0" * 8 + b"star"}


def sc_header_tail(r, tags):
    """Bytes 345..511 by form: the star/node time fields at 476 and 488 (ending
    in a blank or a NUL, all NULs) with prefixes of every length up to 155
    bytes, with and without a NUL within the first 131; "tar\\0" at 508; the GNU
    atime and ctime at 345 and 357; junk in the bytes a form leaves empty."""
    form = r.choice(["star", "star", "long-prefix", "long-prefix", "gnu", "v7"])
    pokes, tail, magic = [], b"", "posix"
    if form in ("star", "long-prefix"):
        tail_form = r.choice(["none", "none", "tar", "tar"] + list(TAILS))
        tail = TAILS[tail_form]
    if form == "star":
        times = r.choice(["blank", "blank", "nul", "mixed", "nul", "pad", "gnu", "neg256", "b256"]
                         + ["junk", "lead-nul", "b256-fits", "blanks"])
        n = r.choice([0, 23, 23, r.randrange(1, 131), 130])
        prefix = P if n == 23 else mkpath(n)
        field = bytearray(prefix.ljust(131, b"\0") + star_times(r, times))
        gap = n < 130 and r.random() < 0.15
        if gap:                 # text after the prefix's NUL
            field[r.randrange(n + 1, 131)] = ord("x")
        tags.append("tail:star:%s:%s:%s%s" % (times, n if n in (0, 23, 130) else "n", tail_form,
                                              ":gap" if gap else ""))
        name = b"component.xml" if n else D
        path = (prefix + b"/component.xml") if n else DESC
        h = H(name, b"0", len(FAKE), prefix=bytes(field), tail=tail)
        return compete(r, tags, h.build() + pad(FAKE), path=path)
    if form == "long-prefix":
        n = r.choice([130, 131, 132, 150, 155])
        text = mkpath(n) if n <= 131 else mkpath(130) + b"/" + (b"%011o %011o " % (TIME, TIME))[:n - 131]
        cut = None
        if r.random() < 0.4:    # a NUL within the first 131 bytes
            cut = r.choice([r.randrange(len(FOLDER) + 2, 131), 130])
            text = text[:cut] + b"\0" + text[cut + 1:]
        tags.append("tail:long-prefix:%d:%s:%s" % (n, "nul" if cut is None else
                                                   "nul130" if cut == 130 else "nul-in", tail_form))
        prefix = text.split(b"\0")[0]
        h = H(b"component.xml", b"0", len(FAKE), prefix=text, tail=tail)
        return compete(r, tags, h.build() + pad(FAKE), path=prefix + b"/component.xml")
    name = D
    if form == "gnu":
        magic = "gnu"
        times = r.choice(["gnu", "pad", "nul", "fill", "b256", "neg256", "gnu"]
                         + ["prefix", "lead-nul", "blanks", "b256-fits"])
        if times == "prefix":   # a path where the GNU form has its atime
            pokes.append((345, P + b"\0"))
            name = b"component.xml"
        else:
            pokes += [(345, spell(r, TIME, 12, times)), (357, spell(r, TIME, 12, times))]
        junk = r.choice([None, None, None, 369, 381, 386, 470, 482, 483, 495, 508])
        if junk is not None:
            pokes.append((junk, b"1" if junk != 508 else b"tar\0"))
        tags.append("tail:gnu:%s:%s" % (times, junk))
    else:
        magic = "v7"
        junk = r.choice([None, None, 345, 476, 500, 508])
        if junk is not None:
            pokes.append((junk, b"usr\0" if junk == 345 else b"1"))
        tags.append("tail:v7:%s" % junk)
    h = H(name, r.choice([b"0", b"0", b"\0"]) if magic == "v7" else b"0", len(FAKE), magic=magic,
          pokes=pokes)
    return compete(r, tags, h.build() + pad(FAKE))


LONG_IN = ["nul", "nul", "no-nul", "inner-nul", "inner-nul", "block", "block-nul", "posix-magic",
           "prefix-junk", "big"]
LONG_NEAR = ["pad-junk", "cut", "short", "empty0", "empty1", "empty-junk", "v7-magic", "too-big"]


def long_blob(r, target, how, typ=b"L"):
    """An L or K header and its data naming target, as tar reads it, in one form."""
    hname = r.choice([b"././@LongLink", b"././@LongLink", b"@LongLink", D, b"", NOTES])
    magic = {"posix-magic": "posix", "prefix-junk": "posix", "v7-magic": "v7"}.get(how, "gnu")
    prefix = P if how == "prefix-junk" else b""
    data, size, tail = target + b"\0", None, b""
    if how in ("no-nul", "block"):     # no NUL; for "block" the name fills its block
        data = target
    elif how == "inner-nul":
        data = target + b"\0" + r.choice([NOTES, D, b"junk"]) + r.choice([b"", b"\0"])
    elif how in ("big", "too-big"):
        data = target + b"\0" * ((1 << 20) - len(target) + (how == "too-big"))
    elif how == "pad-junk":
        tail = b"junk"
    elif how == "cut":          # the name goes on in the padding
        k = r.randrange(1, 8)
        data, tail = target[:-k], target[-k:] + b"\0"
    elif how == "short":
        size = len(target) - r.randrange(1, 8)
    data = {"empty0": b"", "empty1": b"\0", "empty-junk": b"\0" + target + b"\0"}.get(how, data)
    size = len(data) if size is None else size
    body = data + tail
    if len(pad(body)) != len(pad(b"x" * size)):
        body = data
    return H(hname, typ, size, magic=magic, prefix=prefix).build() + pad(body)


def sc_long_forms(r, tags):
    """GNU long names (and long link names) in each form of their data: with and
    without a final NUL, cut at an inner NUL, filling their block, with ustar
    magic or another header name; near misses: junk in the padding, a name
    running on into the padding, empty; an L and an x for one entry in both
    orders (the pax path wins), two L, two x, a g between."""
    how = r.choice(["data", "data", "data", "l-and-x", "two", "g-between", "k"])
    form = pick_form(r, 0.4, LONG_IN, LONG_NEAR)
    target = r.choice([D, D, NOTES, b"./" + Q + b"/component.xml"])
    decoy = r.choice([NOTES, D, target[:100]])
    magic = r.choice(["gnu", "posix"])
    if how == "data":
        tags.append("long2:L:%s" % form)
        if form in ("block", "block-nul"):
            target = longpath(512 if form == "block" else 511)
        fake = long_blob(r, target, form) + H(decoy, b"0", len(FAKE), magic=magic).build() + pad(FAKE)
        path = DESC if target == NOTES else target[2:] if target.startswith(b"./") else target
        return compete(r, tags, fake, path=path)
    if how == "k":              # a long link name in one form before a hard link
        tags.append("long2:K:%s" % form)
        inner = entry(D, FAKE)
        k = long_blob(r, longpath(512 if form == "block" else 511) if "block" in form else NOTES,
                      form, b"K")
        return compete(r, tags, entry(NOTES, b"n") + k + H(b"./h", b"1", link=b"x", magic=magic).build()
                       + (inner if r.random() < 0.5 else b""))
    a, b = r.choice([(D, NOTES), (NOTES, D), (D, D)])
    if how == "l-and-x":
        with_path = r.random() < 0.6
        x = pax_header(pax_record(b"path", b) if with_path else pax_record(b"mtime", b"1"))
        l_first = r.random() < 0.5
        tags.append("long2:l-and-x:%s:%s" % ("path" if with_path else "nopath",
                                            "L-first" if l_first else "x-first"))
        heads = long_name(a) + x if l_first else x + long_name(a)
    elif how == "two":
        kind = r.choice(["L", "x", "x-then-no-path"])
        tags.append("long2:two:" + kind)
        if kind == "L":
            heads = long_name(a) + long_name(b)
        elif kind == "x":
            heads = pax_header(pax_record(b"path", a)) + pax_header(pax_record(b"path", b))
        else:                   # tar keeps the last x only: the first one's path is lost
            heads = pax_header(pax_record(b"path", a)) + pax_header(pax_record(b"comment", b"c"))
    else:
        tags.append("long2:g-between")
        first = long_name(a) if r.random() < 0.5 else pax_header(pax_record(b"path", a))
        heads = first + pax_header(pax_record(b"comment", b"g"), typ=b"g")
    return compete(r, tags, heads + H(decoy, b"0", len(FAKE), magic=magic).build() + pad(FAKE))


def sc_pax_size(r, tags):
    """A pax size against the header's size (equal, bigger, smaller, the header's
    0), in and outside its spelling, and on a hard link, a folder, a symbolic
    link, a device and a FIFO, which tar -x reads no data for."""
    typ = r.choice([b"0", b"0", b"0", b"0", b"1", b"5", b"2", b"3", b"6"])
    inner = entry(D, FAKE)
    spelling = r.choice(["%d"] * 6 + ["0%d", "+%d", "%d ", "%dx", " %d"])
    if typ == b"0":
        what = r.choice(["hide", "hide", "desc", "zero"])
        psize = {"hide": len(inner), "desc": len(REAL), "zero": 0}[what]
        real_len = len(inner) if what != "desc" else len(REAL)
        rel = r.choice(["equal", "bigger", "smaller", "zero"])
        hsize = {"equal": psize, "bigger": psize + r.choice([1, 512, 4096]),
                 "smaller": max(0, psize - r.choice([1, 512])), "zero": 0}[rel]
        if what == "zero":
            hsize = real_len
        tags.append("paxsize:%s:%s:%s" % (what, rel, spelling.replace(" ", "_")))
        x = pax_header(pax_record(b"size", spelling.encode() % psize))
        if what == "desc":
            return x + H(D, b"0", hsize).build() + pad(REAL)
        return compete(r, tags, x + H(NOTES, b"0", hsize).build() + inner)
    psize = r.choice([0, len(inner)])
    tags.append("paxsize:type-%s:%s:%s" % (typ.decode(), "zero" if psize == 0 else "data",
                                          spelling.replace(" ", "_")))
    x = pax_header(pax_record(b"size", spelling.encode() % psize))
    name, link = {b"1": (b"./h", NOTES), b"5": (P + b"/", b""), b"2": (b"./s", b"usr"),
                  b"3": (b"./dev", b""), b"6": (b"./fifo", b"")}[typ]
    return compete(r, tags, entry(NOTES, b"n") + x + H(name, typ, link=link).build() + inner)


def sc_hard_size(r, tags):
    """Hard links with a size in their header, which tar -x reads no data for:
    what would be their data is the next header, here a hidden entry."""
    form = pick_form(r, 0.35, ["gnu", "gnu", "pad", "fill", "b256"],
                     ["b256-fits", "lead-nul", "blanks", "junk-after", "neg256", "plus"])
    target = r.choice([NOTES, NOTES, b"./missing", D])
    inner = entry(D, FAKE) if r.random() < 0.8 else entry(NOTES + b"2", b"x")
    name = b"./h" if r.random() < 0.9 else D
    tags.append("hardsize:%s:%s:%s" % (form, target.decode(), "named-desc" if name == D else "h"))
    h = H(name, b"1", link=target, magic=r.choice(["posix", "gnu", "v7"]),
          pokes=[(124, spell(r, len(inner), 12, form))])
    return compete(r, tags, entry(NOTES, b"n") + h.build() + inner)


def sc_zero_end(r, tags):
    """The end: a lone zero block at the end of the stream, a lone zero block
    followed by a header, no zero block at all, a partial block after it."""
    real, fake, notes, z = named(r, DESC, REAL), entry(D, FAKE), entry(NOTES, b"n"), b"\0" * BLOCK
    forms = {"one-at-end": real + z, "fake-notes-one-at-end": entry(NOTES, FAKE) + real + z,
             "one-then-fake": real + z + fake + end(), "one-then-notes": real + z + notes + end(),
             "notes-one-real": notes + z + real + end(), "fake-one-real": fake + z + real + end(),
             "none": real, "none-after-notes": real + notes,
             "one-then-partial": real + z + b"\0" * r.choice([1, 100, 511]),
             "two-then-fake": real + z + z + fake + end(),
             "meta-then-zeros": real + r.choice([long_name(NOTES), pax_header(pax_record(b"path", NOTES))])
             + end(),
             "inside-data": H(D, b"0", len(REAL)).build() + REAL[:r.randrange(1, len(REAL))]}
    how = r.choice(sorted(forms))
    tags.append("end:" + how)
    return forms[how]


def sparse_regions(r, content=None):
    """Regions [(offset, bytes)] of a sparse file and its real size: content in
    one or two regions, or regions of various sizes (up to 2 extension blocks)."""
    if content is not None:
        if r.random() < 0.5:
            return [(0, content)], len(content)
        cut, gap = r.randrange(1, len(content)), r.choice([512, 1000, 4096])
        return [(0, content[:cut]), (cut + gap, content[cut:])], len(content) + gap
    regions, off = [], r.choice([0, 4096])
    for i in range(r.choice([1, 2, 3, 4, 4, 5, 8, 21, 25, 26, 30])):
        size = r.choice([512, 512, 1024, 1, 100, 700])
        regions.append((off, bytes([0x41 + i % 26]) * size))
        off += size + r.choice([0, 512, 4096, 100])
    realsize = regions[-1][0] + len(regions[-1][1]) + r.choice([0, 0, 1000])
    if r.random() < 0.3:        # as tar writes a file ending in a hole
        regions.append((realsize, b""))
    return regions, realsize


def sparse_plan(regions, mode):
    """The regions for a size mode: "smaller" adds one holding a hidden entry."""
    if mode == "smaller":
        return regions + [(regions[-1][0] + len(regions[-1][1]) + 512, entry(D, FAKE))]
    return regions


def sparse_data(regions, mode, lead=b""):
    """The data of a sparse entry (lead: the 1.0 map) and the size its header
    gives: "sum" the region bytes (as the writers, whose regions but the last
    fill their blocks), "padded" the blocks they take, "bigger" with a hidden
    entry after them (tar skips it), "smaller" than the blocks the regions take
    (tar reads the last one, a hidden entry, as region data)."""
    data = lead + b"".join(pad(c) for _, c in regions)
    if mode == "sum":
        return data, len(lead) + sum(len(c) for _, c in regions)
    if mode == "bigger":
        return data + entry(D, FAKE), len(data) + 2 * BLOCK
    if mode == "smaller":
        return data, len(data) - 2 * BLOCK
    return data, len(data)


def gnu_sparse(r, name, regions, realsize, size, variant):
    """A GNU 'S' header and its extension blocks: 4 entries in the header,
    21 in each extension block, isextended where more follow."""
    form = {"spelled": "pad", "near-spelled": r.choice(["lead-nul", "tail-tab", "b256-fits"])}.get(
        variant, "gnu")
    entries = [spell(r, o, 12, form) + spell(r, len(c), 12, form) for o, c in regions]
    if variant == "none-used":
        entries = []
    first = 4 if variant != "isext-few" else r.randrange(1, 4)
    head, rest = entries[:first], entries[first:]
    real = realsize if variant != "past-real" else regions[-1][0] + len(regions[-1][1]) - 1
    pokes = [(386, b"".join(head)), (482, bytes([1 if rest or variant == "isext-few" else 0])),
             (483, spell(r, real, 12, form))]
    if variant == "junk-unused" and len(head) < 4:
        pokes.append((386 + 24 * len(head), b"00000001234\0"))
    exts = []
    while rest or (variant == "isext-few" and not exts):
        chunk, rest = rest[:21], rest[21:]
        more = bool(rest) or (variant == "ext-few" and not exts)
        blk = bytearray(BLOCK)
        blk[:24 * len(chunk)] = b"".join(chunk)
        blk[504] = 1 if more else 0
        exts.append(bytes(blk))
        if more and not rest and variant == "ext-few":
            exts.append(bytes(BLOCK))
    magic = {"ustar": "posix", "v7": "v7"}.get(variant, "gnu")
    h = H(name, b"S", size, magic=magic, pokes=pokes)
    return h.build() + b"".join(exts)


GSPARSE_IN = ["plain", "plain", "plain", "spelled", "long-name"]
GSPARSE_NEAR = ["isext-few", "junk-unused", "ext-few", "none-used", "past-real", "ustar", "v7",
                "with-x", "near-spelled"]


def sc_gnu_sparse(r, tags):
    """GNU sparse files ('S'): with and without extension blocks, named like the
    description or not, data sizes that hide an entry or have one read as
    region data; near misses: isextended with fewer entries used, junk in
    unused entries, 'S' with ustar or v7 magic, an x header for it."""
    variant = pick_form(r, 0.4, GSPARSE_IN, GSPARSE_NEAR)
    named_desc = r.random() < 0.4
    mode = r.choice(["sum", "padded", "padded", "bigger", "smaller"])
    tags.append("gsparse:%s:%s:%s" % (variant, "desc" if named_desc else "notes", mode))
    regions, realsize = sparse_regions(r, FAKE if named_desc else None)
    regions = sparse_plan(regions, mode)
    data, size = sparse_data(regions, mode)
    realsize = max(realsize, regions[-1][0] + len(regions[-1][1]))
    name = D if named_desc else NOTES
    head = b""
    if variant == "long-name":
        head, name = long_name(name), r.choice([NOTES, D])
    elif variant == "with-x":
        head = pax_header(r.choice([pax_record(b"comment", b"c"), pax_record(b"path", name)]))
    return compete(r, tags, head + gnu_sparse(r, name, regions, realsize, size, variant) + data)


PSPARSE_IN = {"0.0": ["canon"], "0.1": ["canon", "path-first", "path-after"],
              "1.0": ["canon", "canon", "many", "path-first", "path-after"]}
PSPARSE_NEAR = {"0.0": ["numbytes-first", "numblocks-after", "more-pairs", "fewer-pairs",
                        "numblocks0", "no-size", "with-name"],
                "0.1": ["odd", "more", "fewer", "map-first", "numblocks0", "no-name", "map-blank"],
                "1.0": ["minor1", "major2", "major0", "no-name", "count-more", "count-less",
                        "map-junk", "map-past", "with-size"]}
PSPARSE_OTHER = ["gnu-magic", "star", "v7", "type7", "with-L"]


def sc_pax_sparse(r, tags):
    """pax sparse files in the forms 0.0 (repeated offset and numbytes), 0.1
    (GNU.sparse.map) and 1.0 (the map at the head of the data), named through
    GNU.sparse.name, the header's name or a path in either order, with data
    sizes that hide an entry or have one read as region data; near misses of
    each form and the sparse records on another magic or type."""
    ver = r.choice(["0.0", "0.1", "1.0", "1.0"])
    variant = pick_form(r, 0.4, PSPARSE_IN[ver], PSPARSE_NEAR[ver])
    wrong = r.choice(PSPARSE_OTHER) if r.random() < 0.15 else None
    naming = r.choice(["hdr-desc", "notes"] if ver == "0.0" else
                      ["sname-desc", "sname-desc", "sname-notes-hdr-desc", "notes"])
    mode = r.choice(["sum", "padded", "padded", "bigger", "smaller"])
    tags.append("psparse:%s:%s:%s:%s:%s" % (ver, variant, wrong, naming, mode))
    to_desc = naming in ("sname-desc", "hdr-desc")
    regions, realsize = sparse_regions(r, FAKE if to_desc else None)
    if variant == "many":       # a 1.0 map over several blocks, lines across their ends
        regions = [(i * 1024, bytes([0x41 + i % 26]) * 512) for i in range(r.randrange(40, 90))]
    regions = sparse_plan(regions, mode)
    realsize = max(realsize, regions[-1][0] + len(regions[-1][1]))
    sname = D if naming == "sname-desc" else NOTES
    hname = {"sname-notes-hdr-desc": D, "hdr-desc": D, "notes": NOTES}.get(
        naming, b"./" + P + b"/GNUSparseFile.0/component.xml")
    offs, sizes = [b"%d" % o for o, _ in regions], [b"%d" % len(c) for _, c in regions]
    recs, lead = [], b""
    if ver in ("0.0", "0.1"):
        n = len(regions) if variant != "numblocks0" else 0
        recs = [(b"GNU.sparse.size", b"%d" % realsize), (b"GNU.sparse.numblocks", b"%d" % n)]
        if variant == "no-size":
            recs = recs[1:]
    if ver == "0.0":
        pairs = [((b"GNU.sparse.offset", o), (b"GNU.sparse.numbytes", s)) for o, s in zip(offs, sizes)]
        if variant == "more-pairs":
            pairs.append(((b"GNU.sparse.offset", b"%d" % (realsize + 10)), (b"GNU.sparse.numbytes", b"1")))
        elif variant == "fewer-pairs" and len(pairs) > 1:
            pairs = pairs[:-1]
        flat = [kv for p in pairs for kv in (p[::-1] if variant == "numbytes-first" else p)]
        recs = recs[:-1] + flat + recs[-1:] if variant == "numblocks-after" else recs + flat
        if variant == "with-name":
            recs.append((b"GNU.sparse.name", hname))
    elif ver == "0.1":
        values = [v for pair in zip(offs, sizes) for v in pair]
        if variant == "odd":
            values = values + [b"0"]
        elif variant == "more":
            values = values + [b"%d" % (realsize + 10), b"1"]
        elif variant == "fewer" and len(values) > 2:
            values = values[:-2]
        m = (b"GNU.sparse.map", (b", " if variant == "map-blank" else b",").join(values))
        name_rec = [] if variant == "no-name" else [(b"GNU.sparse.name", sname)]
        recs = [m] + recs + name_rec if variant == "map-first" else recs + name_rec + [m]
    else:
        major = {"major2": b"2", "major0": b"0"}.get(variant, b"1")
        recs = [(b"GNU.sparse.major", major), (b"GNU.sparse.minor", b"1" if variant == "minor1" else b"0"),
                (b"GNU.sparse.name", sname), (b"GNU.sparse.realsize", b"%d" % realsize)]
        if variant == "no-name":
            del recs[2]
        if variant == "with-size":
            recs.append((b"GNU.sparse.size", b"%d" % realsize))
        count = len(regions) + {"count-more": 1, "count-less": -1}.get(variant, 0)
        lead = b"%d\n" % count + b"".join(b"%s\n%s\n" % (o, s) for o, s in zip(offs, sizes))
        if variant == "map-junk":
            lead += b"x"
        lead = pad(lead)
    if variant in ("path-first", "path-after"):
        path = (b"path", hname if naming != "sname-notes-hdr-desc" else D)
        recs = [path] + recs if variant == "path-first" else recs + [path]
    data, size = sparse_data(regions, mode, lead)
    if variant == "map-past":
        size = len(lead) // 2
    x = pax_header(b"".join(pax_record(k, v) for k, v in recs))
    kw = {"magic": {"gnu-magic": "gnu", "v7": "v7"}.get(wrong, "posix")}
    if wrong == "star":
        kw["prefix"] = b"\0" * 131 + b"%011o %011o " % (TIME, TIME)
    typ = b"7" if wrong == "type7" else b"0"
    head = x
    if wrong == "with-L":
        head = long_name(hname) + x if r.random() < 0.5 else x + long_name(hname)
    return compete(r, tags, head + H(hname[:100], typ, size, **kw).build() + data)


LINK_PATHS = [P, Q, FOLDER, b"s", b"h", P + b"/component.xml", Q + b"/component.xml",
              b"s/component.xml", b"h/component.xml", b"s/p/component.xml", b"s/q",
              P + b"/component.xml/x", b"s/component.xml", FOLDER + b"/t"]
LINK_TARGETS = [P, Q, FOLDER, b"p", b"q", b"s", b"./s", b"s/q", b"s/p/component.xml", D,
                b"t", b"../q"]


def sc_through_links(r, tags):
    """Entries through links: a folder, a symbolic link to it and an entry
    written through the link that makes the description's path a folder (tar
    then leaves a folder there); the description through a link; hard links to
    symbolic links and entries through them; a hard link whose target passes
    through a link; and soups of such entries."""
    how = r.choice(["folder-through", "desc-through", "hard-to-sym", "hard-target-through",
                    "soup", "soup"])
    tags.append("through:" + how)
    if how == "folder-through":
        out = (named(r, P, typ=b"5") + named(r, b"s", typ=b"2", link=P)
               + named(r, b"s/component.xml", typ=b"5"))
        if r.random() < 0.5:    # not empty: tar cannot remove it for the file
            out += named(r, b"s/component.xml/x", b"x")
        return compete(r, tags, out + entry(D, FAKE))
    if how == "desc-through":
        link, to, folder, rest = r.choice([(b"s", P, P, b"/component.xml"),
                                           (FOLDER + b"/u", b"p", P, b"/component.xml"),
                                           (b"s", FOLDER, P, b"/p/component.xml"),
                                           (P, b"q", Q, b"/component.xml")])
        out = named(r, folder, typ=b"5") + named(r, link, typ=b"2", link=to)
        return compete(r, tags, out + named(r, link + rest, FAKE))
    if how == "hard-to-sym":
        s_path, s_to = r.choice([(b"s", Q), (FOLDER + b"/s", b"q")])
        out = (named(r, Q, typ=b"5") + named(r, s_path, typ=b"2", link=s_to)
               + named(r, r.choice([b"h", P]), typ=b"1", link=b"./" + s_path))
        return compete(r, tags, out + named(r, r.choice([b"h/component.xml", DESC]), FAKE))
    if how == "hard-target-through":
        out = (named(r, Q, typ=b"5") + named(r, b"s", typ=b"2", link=FOLDER)
               + named(r, FOLDER + b"/t", typ=b"2", link=b"q"))
        if r.random() < 0.5:    # the hard link's target is a symbolic link reached through s
            return compete(r, tags, out + named(r, P, typ=b"1", link=b"s/t") + entry(D, FAKE))
        real = named(r, DESC, REAL)
        return (real + out + named(r, b"h", typ=b"1", link=b"s/p/component.xml")
                + named(r, r.choice([b"h", b"s/p/component.xml"]), FAKE))
    out = []
    for _ in range(r.randrange(3, 8)):
        path = r.choice(LINK_PATHS)
        typ = r.choice([b"0", b"0", b"5", b"5", b"2", b"2", b"1"])
        data = r.choice([FAKE, REAL, b"other\n"]) if typ == b"0" else b""
        link = r.choice(LINK_TARGETS) if typ in (b"1", b"2") else b""
        out.append(named(r, path, data, typ, link))
    return b"".join(out)


SCENARIOS = [sc_pax, sc_long, sc_prefix, sc_numbers, sc_sum, sc_type, sc_links, sc_names,
             sc_end, sc_canonical, sc_canonical, sc_canonical, sc_soup, sc_soup, sc_soup,
             sc_soup]
# The spellings of the reader's grammar and their near misses.
GRAMMAR_SCENARIOS = [sc_numeric, sc_checksum, sc_header_tail, sc_long_forms, sc_pax_size,
                     sc_hard_size, sc_zero_end, sc_gnu_sparse, sc_pax_sparse, sc_through_links]
SCENARIOS += GRAMMAR_SCENARIOS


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
    """tar -x as dpkg-deb -x runs it: the archive comes through a pipe (`-f -`),
    which tar cannot seek in, so it reads every block it skips."""
    env = dict(os.environ)
    env.pop("TAR_OPTIONS", None)
    env["LC_ALL"] = "C"
    with open(archive, "rb") as f:
        data = f.read()
    try:
        subprocess.run(["tar", "-x", "-p", "--no-same-owner", "-f", "-",
                        "--warning=no-timestamp"], cwd=folder, env=env, input=data,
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
                    help="a scenario to draw from (sc_pax, sc_soup, ...; repeatable); "
                         "\"grammar\" for every scenario of the reader's grammar")
    a = ap.parse_args()
    if a.only:
        a.only = sorted(set(sum(([sc.__name__ for sc in GRAMMAR_SCENARIOS] if n == "grammar" else [n]
                                 for n in a.only), [])))
        unknown = set(a.only) - {sc.__name__ for sc in SCENARIOS}
        if unknown:
            ap.error("no scenario " + ", ".join(sorted(unknown)))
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
