"""Byte-level building blocks of the archives: header blocks with their fields
set one by one and in every spelling, pax records, long names, entries and
the archive's end."""

import dataclasses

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
