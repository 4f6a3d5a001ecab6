"""Scenarios of how tar takes names and the first block: a first header that
tar takes for a compressed stream (each compressor magic in v7, ustar and GNU
first headers, in later headers, and near misses), leading slashes on names
and on hard and symbolic link targets (fake and real descriptions reached
through them), and names outside ASCII (bytes from 0x80, and bytes below it
on which a character set puts another character: VISCII and TCVN5712-1
letters on control bytes, SHIFT_JIS "¥" on "\\" and "‾" on "~", JOHAB "₩"
on "\\") from headers beside pax paths, which tar converts to the locale's
character set (archives of these are extracted in every locale)."""

from .blocks import *  # noqa: F401,F403
from .grammar import D, FOLDER, NOTES, P, Q, compete, named

# The magics GNU tar 1.34 checks at the start of a first block that is no
# ustar or GNU header with a good check sum (the lzma and xz ones with the
# NUL after them).
COMPRESSORS = [b"\x1f\x9d", b"\x1f\x8b", b"BZh", b"LZIP", b"\xffLZMA\0", b"\x89LZO",
               b"\xfd7zXZ\0", b"\x28\xb5\x2f\xfd"]
# Magics of other compressors and archivers, which tar 1.34 does not check.
OTHER_MAGICS = [b"\x04\x22\x4d\x18", b"\x5d\0\0", b"PK\x03\x04", b"7z\xbc\xaf\x27\x1c",
                b"\x02\x21\x4c\x18", b"\x1f\x1e"]


def magic_name(r, tags):
    """A name that starts with a compressor's magic, or just misses it."""
    magic = r.choice(COMPRESSORS)
    form = r.choice(["exact", "exact", "exact", "tail", "cut", "case", "shifted", "other"])
    tags.append("first-name:%s:%s" % (magic[:4].hex(), form))
    text = magic.rstrip(b"\0")
    if form == "exact":
        return text
    if form == "tail":          # for lzma and xz the sixth byte is no longer a NUL
        return text + r.choice([b"x", b"/component.xml", b".d/x"])
    if form == "cut":
        return text[:-1] or b"x"
    if form == "case":
        return text.swapcase() if text.swapcase() != text else bytes([text[0] ^ 1]) + text[1:]
    if form == "shifted":
        return b"x" + text
    return r.choice(OTHER_MAGICS).rstrip(b"\0")


def sc_first_block(r, tags):
    """Each compressor magic at the start of the first header: in a v7 header
    tar, reading from a pipe, stops ("Archive is compressed") and extracts
    nothing; in a ustar or GNU header with a good check sum, or in a later
    header, the name is a name. The first entry a file (the fake or other
    data), a folder or a link; the real description after it."""
    name = magic_name(r, tags)
    magic = r.choice(["v7", "v7", "v7", "posix", "gnu"])
    where = r.choice(["first", "first", "first", "later"])
    sum_style = r.choice(["gnu"] * 6 + ["signed", "wrong"])
    typ = r.choice([b"0", b"0", b"0", b"5", b"2", b"1", b"\0"])
    if typ == b"\0" and magic != "v7":
        typ = b"0"
    tags.append("first:%s:%s:%s:%r:%s" % (where, magic, sum_style, typ, len(name)))
    kw = dict(magic=magic, sum_style=sum_style)
    if sum_style == "signed":
        kw["uname"] = b"\xff\xfe"
    data = r.choice([FAKE, b"x\n"]) if typ in (b"0", b"\0") else b""
    link = {b"2": b"usr", b"1": NOTES}.get(typ, b"")
    if typ == b"5" and not name.endswith(b"/"):
        name += b"/"
    head = H(name, typ, len(data), link=link, **kw).build() + (pad(data) if data else b"")
    if typ == b"1":
        head = entry(NOTES, b"n") + head if where == "later" else head
    body = head + named(r, DESC, REAL)
    if where == "later":
        return named(r, b"usr/share/doc/x", b"x") + body
    return body


def slashes(r):
    return b"/" * r.choice([1, 1, 1, 2, 3])


def slashed(r, tags, path, what):
    """path with leading slashes, or "./", or as it is."""
    how = r.choice(["slash", "slash", "slash-dot", "dot", "plain"])
    tags.append("slash:%s:%s" % (what, how))
    return {"slash": slashes(r) + path, "slash-dot": slashes(r) + b"./" + path,
            "dot": b"./" + path, "plain": path}[how]


def spelled(r, tags, name, data=b"", typ=b"0", link=b""):
    """An entry of exactly this name (and link name): in its header, by a pax
    path (and linkpath), by a GNU long name (and long link name), or in the
    ustar prefix."""
    hows = ["plain", "pax", "long"] + (["prefix"] if b"/" in name.rstrip(b"/")[1:] else [])
    if len(name) > 100 or len(link) > 100:
        hows = ["pax", "long"]
    how = r.choice(hows)
    tags.append("spelled:" + how)
    size = len(data) if typ == b"0" else 0
    body = pad(data) if typ == b"0" else b""
    if how == "pax":
        recs = pax_record(b"path", name) + (pax_record(b"linkpath", link) if link else b"")
        return pax_header(recs) + H(b"x" + (b"/" if typ == b"5" else b""), typ, size,
                                    link=b"x" if link else b"").build() + body
    if how == "long":
        head = long_name(name) + (long_name(link, b"K") if link and len(link) > 100 else b"")
        return head + H(name[:100], typ, size, link=link[:100], magic="gnu").build() + body
    if how == "prefix":
        cut = name.rstrip(b"/").rindex(b"/")
        return H(name[cut + 1:], typ, size, link=link, prefix=name[:cut]).build() + body
    return H(name, typ, size, link=link, magic=r.choice(["posix", "gnu"])).build() + body


def sc_leading_slashes(r, tags):
    """Names and link targets with leading slashes, which tar removes (all of
    them) from names and hard link targets and keeps in symbolic link targets:
    the real or the fake description so named, hard links to them by their
    absolute name, symbolic links with absolute targets at the description's
    path or folder and entries written through them, the top folder as "/",
    and soups of such entries."""
    how = r.choice(["desc", "desc", "compete", "hard-to", "hard-named", "hard-from",
                    "sym-folder", "sym-at-desc", "sym-then-real", "hard-to-sym", "top",
                    "dotdot", "soup", "soup"])
    tags.append("slashes:" + how)
    if how == "desc":
        return spelled(r, tags, slashed(r, tags, DESC, "desc"), REAL)
    if how == "compete":
        fake = spelled(r, tags, slashed(r, tags, DESC, "fake"), FAKE)
        return compete(r, tags, fake, real=spelled(r, tags, slashed(r, tags, DESC, "real"), REAL))
    if how == "hard-to":        # a hard link to the fake by its absolute name, the real after
        out = spelled(r, tags, b"/" + NOTES[2:], FAKE)
        out += spelled(r, tags, slashed(r, tags, b"h", "hard"), typ=b"1",
                       link=slashed(r, tags, NOTES[2:], "target"))
        return out + named(r, DESC, REAL)
    if how == "hard-named":     # a hard link named like the description, its target absolute
        return (spelled(r, tags, slashed(r, tags, b"fake", "file"), FAKE)
                + spelled(r, tags, slashed(r, tags, DESC, "hard"), typ=b"1",
                          link=slashed(r, tags, b"fake", "target")) + named(r, DESC, REAL))
    if how == "hard-from":      # a hard link to the description, then a file of its name
        return (named(r, DESC, REAL) + spelled(r, tags, slashed(r, tags, b"h", "hard"), typ=b"1",
                                               link=slashed(r, tags, DESC, "target"))
                + spelled(r, tags, slashed(r, tags, b"h", "over"), FAKE))
    if how == "sym-folder":     # the description's folder an absolute link, the fake through it
        out = named(r, Q, typ=b"5") + spelled(r, tags, slashed(r, tags, P, "sym"), typ=b"2",
                                              link=r.choice([b"/" + Q, b"//" + Q, b"q", b"/tmp"]))
        return compete(r, tags, out + spelled(r, tags, slashed(r, tags, DESC, "through"), FAKE))
    if how == "sym-at-desc":    # tar puts a file there until the end, then the link
        out = spelled(r, tags, slashed(r, tags, DESC, "sym"), typ=b"2",
                      link=r.choice([b"/etc/hostname", b"/" + Q + b"/component.xml"]))
        return compete(r, tags, out)
    if how == "sym-then-real":  # an absolute link at the description's path, the real after it
        return (named(r, Q + b"/component.xml", FAKE)
                + spelled(r, tags, slashed(r, tags, DESC, "sym"), typ=b"2",
                          link=b"/" + Q + b"/component.xml")
                + spelled(r, tags, slashed(r, tags, DESC, "real"), REAL))
    if how == "hard-to-sym":    # a hard link, by an absolute target, to a link to a folder
        out = (named(r, Q, typ=b"5") + spelled(r, tags, slashed(r, tags, b"s", "sym"), typ=b"2",
                                               link=r.choice([Q, b"/" + Q]))
               + spelled(r, tags, slashed(r, tags, P, "hard"), typ=b"1",
                         link=slashed(r, tags, b"s", "target")))
        return compete(r, tags, out + entry(D, FAKE))
    if how == "top":            # the top folder as "/", "//", "/." and a file so named
        typ = r.choice([b"5", b"5", b"0", b"2"])
        name = r.choice([b"/", b"//", b"/.", b"/./", b"///"])
        tags.append("top:%r:%s" % (typ, name.decode()))
        return H(name, typ, len(FAKE) if typ == b"0" else 0,
                 link=b"usr" if typ == b"2" else b"").build() \
            + (pad(FAKE) if typ == b"0" else b"") + named(r, DESC, REAL)
    if how == "dotdot":         # tar strips "../" from hard link targets too, and refuses names
        target = r.choice([b"/../" + NOTES[2:], b"../" + NOTES[2:], b"x/../" + NOTES[2:],
                           b"/usr/../" + DESC])
        name = r.choice([b"h", b"/../h", b"x/../h"])
        tags.append("dotdot:%s:%s" % (target.decode(), name.decode()))
        return compete(r, tags, entry(NOTES, FAKE) + spelled(r, tags, name, typ=b"1", link=target))
    out = []
    for _ in range(r.randrange(3, 8)):
        path = r.choice([P, Q, FOLDER, b"s", b"h", DESC, Q + b"/component.xml", b"s/component.xml",
                         b"h/component.xml", P + b"/x"])
        typ = r.choice([b"0", b"0", b"5", b"5", b"2", b"2", b"1"])
        data = r.choice([FAKE, REAL, b"other\n"]) if typ == b"0" else b""
        link = b""
        if typ == b"2":
            link = r.choice([b"/" + Q, b"/" + P, b"q", b"/etc", b"/" + DESC, b"//" + FOLDER, b"p"])
        elif typ == b"1":
            link = slashed(r, tags, r.choice([DESC, Q + b"/component.xml", b"s", P, b"h"]), "target")
        out.append(spelled(r, tags, slashed(r, tags, path, "soup") + (b"/" if typ == b"5" else b""),
                           data, typ, link))
    return b"".join(out)


# Parts outside ASCII: raw bytes of a header, and pax values in UTF-8 that tar
# converts, or cannot convert, in ISO-8859-1, KOI8-R, VISCII, TCVN5712-1,
# SHIFT_JIS and JOHAB (which put other characters on bytes below 0x80: "Ẳ"
# is 0x02 in VISCII, "Ú" 0x01 in TCVN5712-1, "Ỷ" 0x14 in both, neither holds
# U+0002, so that a pax "\x02" keeps its byte there; "¥" is "\\" and "‾" is
# "~" in SHIFT_JIS, which converts "\\" to "\\" too; "₩" is "\\" in JOHAB,
# which cannot convert "\\", so that a pax "\\" keeps its byte there).
E_UTF8 = "é".encode()                                   # c3 a9
E_LATIN1 = b"\xe9"
ZHE_UTF8 = "ж".encode()                                 # d0 b6
ZHE_KOI8R = "ж".encode("koi8_r")                        # d6
EURO = "é€"                                             # neither locale holds it
MOJI_LATIN1 = EURO.encode().decode("latin-1")           # converts in ISO-8859-1 to EURO's bytes
MOJI_KOI8R = "ж€".encode().decode("koi8_r")             # converts in KOI8-R to "ж€"'s bytes
LETTERS_ON_ASCII = {"Ẳ": b"\x02", "Ú": b"\x01", "Ỷ": b"\x14", "¥": b"\\", "‾": b"~", "₩": b"\\"}
RAW_PARTS = [E_LATIN1, E_UTF8, ZHE_KOI8R, ZHE_UTF8, EURO.encode(), b"\xff\xfe", b"\x02", b"\x01",
             b"\x14", b"a\x02", b"\\", b"~", b"a\\"]
PAX_PARTS = ["é", "ж", EURO, "ж€", MOJI_LATIN1, MOJI_KOI8R, "Ã©", "a", "Ẳ", "Ú", "Ỷ", "\x02",
             "aẲ", "¥", "‾", "₩", "\\", "a¥"]
# A raw part and a pax part that are one in some locale.
RAW_PAX = [(E_LATIN1, "é"), (ZHE_KOI8R, "ж"), (E_UTF8, "é"), (E_LATIN1, "ж"), (b"\x02", "Ẳ"),
           (b"\x01", "Ú"), (b"\x14", "Ỷ"), (b"\x02", "\x02"), (b"a\x02", "aẲ"), (b"\\", "¥"),
           (b"~", "‾"), (b"\\", "₩"), (b"a\\", "a¥"), (b"\\", "\\")]


def raw_or_pax(r, tags, path, data=b"", typ=b"0", link=b"", pax=None):
    """An entry of path (bytes, or text for a pax path) by its header or a pax path."""
    if isinstance(path, str):
        pax = True
        path = path.encode()
    if pax is None:
        pax = r.random() < 0.5
    tags.append("loc-entry:%s" % ("pax" if pax else "raw"))
    name = path + (b"/" if typ == b"5" else b"")
    size = len(data) if typ == b"0" else 0
    body = pad(data) if typ == b"0" else b""
    if pax:
        recs = pax_record(b"path", name)
        if isinstance(link, str):
            recs += pax_record(b"linkpath", link.encode())
            link = b"x"
        return pax_header(recs) + H(b"x" + (b"/" if typ == b"5" else b""), typ, size,
                                    link=link).build() + body
    if isinstance(link, str):
        link = link.encode()
    if len(name) > 100:
        return long_name(name) + H(name[:100], typ, size, link=link, magic="gnu").build() + body
    return H(name, typ, size, link=link, magic=r.choice(["posix", "gnu"])).build() + body


def sc_locale_names(r, tags):
    """Names outside ASCII from headers (raw bytes) beside pax paths in UTF-8,
    which tar converts to the locale's character set where it can: a raw
    link "\\xe9" to the description's folder and the fake by the pax path
    "é/component.xml" (one path in ISO-8859-1); a pax path that ISO-8859-1
    or KOI8-R cannot hold and another that converts to its UTF-8 bytes; the
    description by a pax path outside ASCII and another entry at its bytes
    converted; hard link targets by linkpath; soups of such parts."""
    tags.append("locale:")
    how = r.choice(["link-raw-pax", "link-pax-raw", "pax-pax", "desc-pax", "desc-raw",
                    "utf8-header", "hard-linkpath", "folder-at-desc", "soup", "soup", "soup"])
    tags.append("locname:" + how)
    if how in ("link-raw-pax", "link-pax-raw"):
        raw, text = r.choice(RAW_PAX)
        if how == "link-raw-pax":
            link = raw_or_pax(r, tags, raw, typ=b"2", link=P, pax=False)
            fake = raw_or_pax(r, tags, text + "/component.xml", FAKE)
        else:
            link = raw_or_pax(r, tags, text, typ=b"2", link=P)
            fake = raw_or_pax(r, tags, raw + b"/component.xml", FAKE, pax=False)
        return named(r, DESC, REAL) + link + fake
    if how == "pax-pax":
        a, b = r.choice([(EURO, MOJI_LATIN1), ("ж€", MOJI_KOI8R), (EURO, "é"), ("\x02", "Ẳ"),
                         ("Ú", "Ẳ"), ("\\", "¥"), ("~", "‾"), ("\\", "₩")])
        if r.random() < 0.5:
            a, b = b, a
        folder = FOLDER.decode()
        real = raw_or_pax(r, tags, folder + "/" + a + "/component.xml", REAL)
        fake = raw_or_pax(r, tags, folder + "/" + b + "/component.xml", FAKE)
        if r.random() < 0.3:    # through a link of the one name to the folder of the other
            return (raw_or_pax(r, tags, folder + "/" + a, typ=b"5")
                    + raw_or_pax(r, tags, folder + "/" + b, typ=b"2", link=a)
                    + raw_or_pax(r, tags, folder + "/" + b + "/component.xml", FAKE))
        return real + fake if r.random() < 0.7 else fake + real
    if how in ("desc-pax", "desc-raw"):
        text = r.choice(["é", "ж", EURO, "Ã©", "Ẳ", "Ú", "Ỷ", "¥", "‾", "₩"])
        enc = r.choice(["latin-1", "koi8_r", "utf-8", "on-ascii"])
        try:
            raw = LETTERS_ON_ASCII[text] if enc == "on-ascii" else text.encode(enc)
        except (UnicodeEncodeError, KeyError):
            raw = text.encode()
        path_text = FOLDER.decode() + "/" + text + "/component.xml"
        path_raw = FOLDER + b"/" + raw + b"/component.xml"
        if how == "desc-pax":
            first, second = raw_or_pax(r, tags, path_text, REAL), raw_or_pax(r, tags, path_raw, FAKE, pax=False)
        else:
            first, second = raw_or_pax(r, tags, path_raw, REAL, pax=False), raw_or_pax(r, tags, path_text, FAKE)
        if r.random() < 0.3:
            second = raw_or_pax(r, tags, (path_raw if how == "desc-pax" else path_text.encode())[:-14],
                                FAKE, pax=how != "desc-pax")
        return first + second if r.random() < 0.7 else second + first
    if how == "utf8-header":    # the same UTF-8 bytes by a header and by a pax path
        text = r.choice(["é", "ж", EURO])
        path = FOLDER + b"/" + text.encode() + b"/component.xml"
        a = raw_or_pax(r, tags, path, FAKE, pax=False)
        b = raw_or_pax(r, tags, path.decode(), REAL)
        return a + b if r.random() < 0.5 else b + a
    if how == "hard-linkpath":  # a hard link whose pax linkpath converts onto a raw name
        raw, text = r.choice(RAW_PAX)
        out = raw_or_pax(r, tags, r.choice([raw, text]), typ=b"2", link=Q)
        out += named(r, Q, typ=b"5")
        out += raw_or_pax(r, tags, P, typ=b"1", link=r.choice([text, raw]))
        return compete(r, tags, out + entry(D, FAKE))
    if how == "folder-at-desc":  # a folder, in another locale at the description's path
        raw, text = r.choice(RAW_PAX)
        folder = raw_or_pax(r, tags, FOLDER + b"/" + raw + b"/component.xml", typ=b"5", pax=False)
        real = raw_or_pax(r, tags, FOLDER.decode() + "/" + text + "/component.xml", REAL)
        return folder + raw_or_pax(r, tags, FOLDER + b"/" + raw + b"/component.xml/x", b"x", pax=False) + real
    out = []
    for _ in range(r.randrange(3, 8)):
        depth = r.choice([1, 1, 2])
        parts = []
        for _ in range(depth):
            parts.append(r.choice(RAW_PARTS + PAX_PARTS + ["p", "q"]))
        pax = any(isinstance(p, str) and not p.isascii() for p in parts) or r.random() < 0.3
        if pax:
            path = "/".join(p if isinstance(p, str) else p.decode("utf-8", "replace") for p in parts)
            path = FOLDER.decode() + "/" + path
        else:
            path = FOLDER + b"/" + b"/".join(p if isinstance(p, bytes) else p.encode() for p in parts)
        typ = r.choice([b"0", b"0", b"5", b"5", b"2", b"1"])
        if typ == b"0" and r.random() < 0.6:
            path = path + ("/component.xml" if isinstance(path, str) else b"/component.xml")
        data = r.choice([FAKE, REAL]) if typ == b"0" else b""
        link = b""
        if typ == b"2":
            link = r.choice([b"p", b"q", "é", "ж", b"\xe9", b"../p", "Ẳ", b"\x02", "¥", b"\\"])
        elif typ == b"1":
            link = r.choice([DESC, FOLDER + b"/\xe9/component.xml", (FOLDER.decode() + "/é/component.xml"),
                             FOLDER + b"/" + E_UTF8, FOLDER + b"/\x02/component.xml",
                             FOLDER.decode() + "/Ẳ/component.xml", FOLDER + b"/\\/component.xml",
                             FOLDER.decode() + "/¥/component.xml"])
        out.append(raw_or_pax(r, tags, path, data, typ, link))
    return b"".join(out)
