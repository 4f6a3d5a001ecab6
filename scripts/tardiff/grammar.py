"""Scenarios of the reader's grammar: every spelling it takes, each with near
misses just outside it, the fake and the real description competing
through them."""

from .blocks import *  # noqa: F401,F403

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
