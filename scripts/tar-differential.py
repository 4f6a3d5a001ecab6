#!/usr/bin/env python3
"""Differential check of the DEB extraction's tar reader against GNU tar.

    scripts/tar-differential.py [--seed S] [--count N] [--start I] [--jobs J]
                                [--chunk C] [--reader build/tests/tar_read]
                                [--keep DIR] [--only SCENARIO ...]
                                [--locale LOCALE ...]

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
(0.0, 0.1, 1.0) sparse files, and entries through links. The name scenarios
(--only names) give a first header that tar takes for a compressed stream
(each compressor magic in v7, ustar and GNU first headers and in later ones,
and near misses), leading slashes on names and on hard and symbolic link
targets, and raw 8-bit names beside UTF-8 pax paths through links.

Each archive is read by the reader (`tar_read`, one process for a chunk of
archives) and extracted by GNU tar as `dpkg-deb -x` runs it (`tar -x -p -f -
--warning=no-timestamp`, fed through a pipe, in a fresh folder; with
--no-same-owner, as a non-privileged extraction) in one of the locales
(--locale, repeatable; default C.UTF-8, C, en_US.ISO-8859-1, ru_RU.KOI8-R,
vi_VN.VISCII, vi_VN.TCVN5712-1, ja_JP.SJIS and ko_KR.JOHAB, taken in turn; an
archive of raw 8-bit names beside pax paths in each of them; the locales
other than C and C.UTF-8 are built with localedef into the run's own
folder, and one whose charmap is not installed is left out with a note); the
reader runs in the same locale as tar (which decides which bytes stand for
themselves), and the two are compared:
- refused (or too large) is always right;
- written: tar must leave a regular file at the member's path (reached
  through folders only) with the same content; in an 8-bit locale, at that
  path or at the path converted from UTF-8 to the locale's character set,
  as tar converts a pax path (with iconv, as tar does);
- not found: tar must leave no regular file whose name starts with
  "component.xml" (any case) anywhere.
Every disagreement is counted by its class (the mechanisms of the archive and
the kind of disagreement); the first, smallest archive of each class is kept
in --keep (default build/tar-differential/). Exit status 1 when any
disagreement was found.
"""

import argparse
import ctypes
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

sys.dont_write_bytecode = True   # no __pycache__ beside the scenarios
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tardiff.blocks import BLOCK, end, entry  # noqa: E402
from tardiff.classic import (sc_canonical, sc_end, sc_links, sc_long, sc_names,  # noqa: E402
                             sc_numbers, sc_pax, sc_prefix, sc_soup, sc_sum, sc_type)
from tardiff.grammar import (sc_checksum, sc_gnu_sparse, sc_hard_size, sc_header_tail,  # noqa: E402
                             sc_long_forms, sc_numeric, sc_pax_size, sc_pax_sparse,
                             sc_through_links, sc_zero_end)
from tardiff.names import sc_first_block, sc_leading_slashes, sc_locale_names  # noqa: E402

# The locales tar runs in, and the character set of each (None: names are
# taken as they are).
LOCALES = {"C.UTF-8": None, "C": None, "en_US.ISO-8859-1": "ISO-8859-1", "ru_RU.KOI8-R": "KOI8-R",
           "vi_VN.VISCII": "VISCII", "vi_VN.TCVN5712-1": "TCVN5712-1", "ja_JP.SJIS": "SHIFT_JIS",
           "ko_KR.JOHAB": "JOHAB"}
CHARMAPS = "/usr/share/i18n/charmaps"

SCENARIOS = [sc_pax, sc_long, sc_prefix, sc_numbers, sc_sum, sc_type, sc_links, sc_names,
             sc_end, sc_canonical, sc_canonical, sc_canonical, sc_soup, sc_soup, sc_soup,
             sc_soup]
# The spellings of the reader's grammar and their near misses.
GRAMMAR_SCENARIOS = [sc_numeric, sc_checksum, sc_header_tail, sc_long_forms, sc_pax_size,
                     sc_hard_size, sc_zero_end, sc_gnu_sparse, sc_pax_sparse, sc_through_links]
SCENARIOS += GRAMMAR_SCENARIOS
# How tar takes names and the first block.
NAME_SCENARIOS = [sc_first_block, sc_leading_slashes, sc_leading_slashes, sc_locale_names,
                  sc_locale_names]
SCENARIOS += NAME_SCENARIOS
GROUPS = {"grammar": GRAMMAR_SCENARIOS, "names": NAME_SCENARIOS}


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
    if r.random() < 0.3 and tags[0] != "sc_first_block":
        parts.insert(0, entry(b"./usr/", typ=b"5") + entry(b"./usr/share/", typ=b"5"))
    data = b"".join(parts)
    if r.random() < 0.15:
        data = mutate(r, data, tags)
    if not any("end:" in t for t in tags):
        data += end(r.choice(["two", "two", "two", "record", "none", "one"]) if r.random() < 0.2 else "two")
    return data, tags


# --------------------------------------------------------------------------
# The comparison.


def make_locales(folder, locales):
    """The locales of a character set among locales, built into folder (for
    LOCPATH); gives those that can be used: a locale whose charmap is not
    installed is left out, with a note. SHIFT_JIS and JOHAB are no ISO C
    character sets (they put other characters on bytes of ASCII), which
    localedef warns of."""
    usable = []
    for name in locales:
        charset = LOCALES[name]
        if charset:
            if not any(os.path.exists(os.path.join(CHARMAPS, charset + ext)) for ext in (".gz", "")):
                print("locale %s left out: the charmap %s is not installed in %s"
                      % (name, charset, CHARMAPS), flush=True)
                continue
            lang = name.split(".")[0]
            subprocess.run(["localedef", "--no-warnings=ascii", "-i", lang, "-f", charset,
                            os.path.join(folder, name)],
                           check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        usable.append(name)
    return usable


def locale_env(locale, locpath):
    env = dict(os.environ)
    env.pop("TAR_OPTIONS", None)
    env["LC_ALL"] = locale
    env["LOCPATH"] = locpath
    return env


def read_in(reader, paths, locale, locpath):
    """The reader's line for each archive, read in the locale."""
    out = subprocess.run([reader], input="\n".join(paths) + "\n", capture_output=True,
                         text=True, check=True, env=locale_env(locale, locpath)).stdout.splitlines()
    if len(out) != len(paths):
        raise RuntimeError("tar_read gave %d lines for %d archives" % (len(out), len(paths)))
    return out


def tar_extract(archive, folder, locale, locpath):
    """tar -x as dpkg-deb -x runs it: the archive comes through a pipe (`-f -`),
    which tar cannot seek in, so it reads every block it skips."""
    env = locale_env(locale, locpath)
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


_libc = ctypes.CDLL(None, use_errno=True)
_libc.iconv_open.restype = ctypes.c_void_p
_libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
_libc.iconv.restype = ctypes.c_size_t
_libc.iconv.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_void_p),
                        ctypes.POINTER(ctypes.c_size_t), ctypes.POINTER(ctypes.c_void_p),
                        ctypes.POINTER(ctypes.c_size_t)]
_libc.iconv_close.argtypes = [ctypes.c_void_p]


def converted(path, locale):
    """The path as tar converts a pax path from UTF-8 in the locale, when it can:
    with iconv, the string with its NUL (TCVN5712-1 holds a last letter back
    until it knows that no combining mark follows), and only where no
    character lacks a form there."""
    charset = LOCALES.get(locale)
    if not charset:
        return path
    cd = _libc.iconv_open(charset.encode(), b"UTF-8")
    if cd is None or cd == ctypes.c_void_p(-1).value:
        raise RuntimeError("iconv cannot convert to " + charset)
    try:
        src = ctypes.create_string_buffer(path + b"\0", len(path) + 1)
        dst = ctypes.create_string_buffer(len(path) * 4 + 16)
        inp, outp = ctypes.c_void_p(ctypes.addressof(src)), ctypes.c_void_p(ctypes.addressof(dst))
        inleft, outleft = ctypes.c_size_t(len(path) + 1), ctypes.c_size_t(len(dst))
        changed = _libc.iconv(cd, ctypes.byref(inp), ctypes.byref(inleft), ctypes.byref(outp),
                              ctypes.byref(outleft))
    finally:
        _libc.iconv_close(cd)
    if changed != 0 or inleft.value:
        return path
    return dst.raw[:len(dst) - outleft.value - 1]


def compare(line, root, locale):
    """None when the reader agrees with tar, else the kind of disagreement."""
    fields = line.split("\t")
    outcome, member, digest = fields[1], fields[2], fields[3]
    if outcome in ("refused", "toolarge"):
        return None
    if outcome == "written":
        path = bytes.fromhex(member)
        contents = [regular_at(root, p) for p in {path, converted(path, locale)}]
        contents = [c for c in contents if c is not None]
        if not contents:
            return "stored-but-tar-leaves-no-file-there"
        if all(hashlib.sha256(c).hexdigest() != digest for c in contents):
            return "stored-other-content-than-tar"
        return None
    if outcome == "notfound":
        if descriptions_left(root):
            return "notfound-but-tar-leaves-a-description"
        return None
    return "reader-" + outcome


def run_chunk(args):
    seed, first, count, reader, workdir, only, locales, locpath = args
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
        # An archive of names outside ASCII in every locale, the others in
        # one, taken in turn; the reader reads each in the locales tar runs
        # in.
        inside = [locales if "locale:" in tags else [locales[(first + i) % len(locales)]]
                  for i, tags in enumerate(tagsets)]
        lines = {}
        for locale in locales:
            mine = [k for k in range(len(paths)) if locale in inside[k]]
            if mine:
                for k, line in zip(mine, read_in(reader, [paths[k] for k in mine], locale, locpath)):
                    lines[(k, locale)] = line
        results = []
        outcomes = {}
        for i, (p, tags) in enumerate(zip(paths, tagsets)):
            for locale in inside[i]:
                line = lines[(i, locale)]
                outcome = line.split("\t")[1]
                outcomes[outcome] = outcomes.get(outcome, 0) + 1
                folder = p + ".x"
                os.mkdir(folder)
                tar_extract(p, folder, locale, locpath)
                kind = compare(line, folder.encode(), locale)
                if kind:
                    with open(p, "rb") as f:
                        data = f.read()
                    scen = sorted(set(t for t in tags if t.startswith("sc_") or ":" in t))
                    results.append((kind, "locale:%s %s" % (locale, " ".join(scen)), data, line))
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
                         "\"grammar\" for every scenario of the reader's grammar, \"names\" "
                         "for those of names and the first block")
    ap.add_argument("--locale", action="append", choices=sorted(LOCALES),
                    help="a locale tar runs in (repeatable; default all, in turn)")
    a = ap.parse_args()
    locales = a.locale or list(LOCALES)
    if a.only:
        a.only = sorted(set(sum(([sc.__name__ for sc in GROUPS[n]] if n in GROUPS else [n]
                                 for n in a.only), [])))
        unknown = set(a.only) - {sc.__name__ for sc in SCENARIOS}
        if unknown:
            ap.error("no scenario " + ", ".join(sorted(unknown)))
    os.makedirs(a.keep, exist_ok=True)
    work = tempfile.mkdtemp(prefix="tar-differential-", dir=a.workdir)
    locpath = os.path.join(work, "locales")
    os.mkdir(locpath)
    locales = make_locales(locpath, locales)
    if not locales:
        ap.error("no locale left to run tar in")
    started = time.time()
    jobs = [(a.seed, s, min(a.chunk, a.start + a.count - s), a.reader, work, a.only, locales,
             locpath) for s in range(a.start, a.start + a.count, a.chunk)]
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
    print("seed %d, archives %d..%d (locales %s): %d archives in %.1f s; outcomes (one for "
          "each locale an archive is read in) %s; %d disagreements in %d classes"
          % (a.seed, a.start, a.start + a.count - 1, ",".join(locales), done, elapsed,
             " ".join("%s=%d" % kv for kv in sorted(totals.items())),
             sum(c[0] for c in classes.values()), len(classes)))
    return 1 if classes else 0


if __name__ == "__main__":
    sys.exit(main())
