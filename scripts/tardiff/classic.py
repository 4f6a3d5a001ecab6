"""Scenarios: each gives the archive's bytes and the mechanisms it used (its
tags). A fake description and the real one compete for the description path
through every naming mechanism tar has."""

from .blocks import *  # noqa: F401,F403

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
