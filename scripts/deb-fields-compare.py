#!/usr/bin/env python3
"""Compares the package workers' DEB field query with `dpkg-deb -f`.

    scripts/deb-fields-compare.py [FOLDER] [--reader build/tests/deb_fields]
    scripts/deb-fields-compare.py --generate N [--seed S] [--keep DIR] [--shapes]

Every DEB of FOLDER (default: the machine's package cache,
/var/cache/apt/archives), or N DEBs whose control files are generated from
seed S (fields of every kind in every spelling, then bytes changed at random),
is read for each field list the workers ask for ("Provides Depends
Pre-Depends", "Provides", "Depends Pre-Depends"), once by the workers' query
(`deb_fields`: one dpkg-deb --ctrl-tarfile, the tar reader, the control file
read in the worker) and once by `dpkg-deb -f` in the C locale. The two agree
on a DEB when for every list either both read the fields and print the same
bytes, or both refuse the DEB (dpkg-deb ends otherwise than 0; the query
refuses it or dpkg-deb fails under it). The counts are printed, and every
disagreement with both answers; exit status 1 when there is one.

--shapes puts other entries into a part of the generated control members,
before and after "control": files, folders, hard and symbolic links and
FIFOs over a few names, below and in place of each other, entries of the
types tar unpacks as others, link targets through ".." and past 4,095 bytes,
folders of modes that shut out their owner, and pax records of ids and times
that tar takes or rejects, so that tar fails on some of them (dpkg-deb -f
then exits 2 and prints nothing). There
a DEB the query refuses but dpkg-deb reads (the query's grammar is narrower
than tar: "control" twice, a folder over a link) is counted as "refused by
the query only", with its reason, and is no disagreement.

Environment: JOBS (parallel readers, default the processor count).
"""
import argparse
import concurrent.futures
import os
import random
import shutil
import subprocess
import sys
import tarfile
import tempfile
import io

LISTS = [["Provides", "Depends", "Pre-Depends"], ["Provides"], ["Depends", "Pre-Depends"]]


def dpkg_fields(deb, fields):
    env = dict(os.environ, LC_ALL="C")
    try:
        r = subprocess.run(["dpkg-deb", "-f", deb] + fields, capture_output=True, env=env,
                           stdin=subprocess.DEVNULL, timeout=60)
    except subprocess.TimeoutExpired:
        return ("timeout", b"", "dpkg-deb did not end within 60 s")
    return (r.returncode, r.stdout, r.stderr.decode("utf-8", "replace").strip())


def query_fields(reader, debs):
    """The query's answers: {(deb, list) -> (outcome, output, reason)}."""
    r = subprocess.run([reader], input="".join(d + "\n" for d in debs).encode(),
                       capture_output=True, check=True)
    answers = {}
    for line in r.stdout.decode("utf-8", "surrogateescape").splitlines():
        deb, fields, outcome, hexout, reason = line.split("\t")
        answers[(deb, fields)] = (outcome, bytes.fromhex(hexout) if hexout != "-" else b"",
                                  reason)
    if len(answers) != len(debs) * len(LISTS):
        raise RuntimeError("deb_fields gave %d answers for %d DEBs" % (len(answers), len(debs)))
    return answers


def compare(debs, reader, jobs, narrower=False):
    chunks = [debs[i::jobs] for i in range(jobs) if debs[i::jobs]]
    answers = {}
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        for part in pool.map(lambda c: query_fields(reader, c), chunks):
            answers.update(part)
        real = dict(zip([(d, ",".join(f)) for d in debs for f in LISTS],
                        pool.map(lambda a: dpkg_fields(a[0], a[1]),
                                 [(d, f) for d in debs for f in LISTS])))
    counts = {"same fields": 0, "refused by both": 0, "disagreements": 0}
    if narrower:
        counts["refused by the query only"] = 0
    failures = []
    reasons = {}
    for deb in debs:
        agree = True
        read = True
        narrowed = False
        for fields in LISTS:
            key = (deb, ",".join(fields))
            code, out, err = real[key]
            outcome, mine, reason = answers[key]
            if code == 0 and outcome == "read" and out == mine:
                continue
            if code != 0 and outcome != "read":
                read = False
                continue
            if narrower and code == 0 and outcome != "read":
                narrowed = True
                reasons[reason.split(" at byte")[0]] = reasons.get(reason.split(" at byte")[0], 0) + 1
                continue
            agree = False
            failures.append("%s [%s]\n  dpkg-deb -f: exit %s, %r %s\n  query: %s, %r %s" % (
                deb, " ".join(fields), code, out, err.replace("\n", " | ")[:300], outcome,
                mine, reason))
        if not agree:
            counts["disagreements"] += 1
        elif narrowed:
            counts["refused by the query only"] += 1
        elif read:
            counts["same fields"] += 1
        else:
            counts["refused by both"] += 1
    for reason, n in sorted(reasons.items(), key=lambda kv: -kv[1]):
        print("refused by the query only (%d field lists): %s" % (n, reason))
    return counts, failures


# The generator: control files of every kind of field and spelling.
NAMES = ["Package", "Version", "Architecture", "Maintainer", "Description", "Depends",
         "Pre-Depends", "Provides", "Recommends", "Suggests", "Breaks", "Conflicts",
         "Replaces", "Enhances", "Essential", "Protected", "Priority", "Section",
         "Multi-Arch", "Installed-Size", "Source", "Status", "Config-Version", "Conffiles",
         "Filename", "Size", "MD5sum", "Triggers-Pending", "Triggers-Awaited", "Recommended",
         "Optional", "Class", "Revision", "Package-Revision", "X-Own", "XB-Other", "Dep",
         "Depend", "Homepage", "X"]
PACKAGES = ["a", "libfoo1", "Foo", "zeph-base", "a.b+c-d_e", "0z", "-bad", "b@d", "x" * 80,
            "caf\xe9"]
ARCHES = ["", ":any", ":amd64", ":Foo-1", ":", ":_x", ":a:b"]
RELATIONS = ["", " (>= 1.0)", " (<< 2:3-4)", "(=1)", " ( = 2 )", " (> 1)", " (< 2)",
             " (1.0)", " (<= 0:1-1)", " (>= )", " (>= 1", " (>= 1 2)", " (>= x1)", " (>< 1)",
             " (= 1-)", " (= -1:2)", " (= 1:)", " (= 99999999999:1)", " (= 1:2:3)",
             " (= 0:2:3)", " [amd64]", " <!nocheck>", " (>=~1)", " (= +01:5)"]
VERSIONS = ["1.0", "1.0-1", "2:3.4~rc1-0+b1", "0:1", "a1", "1 2", "1:", "-1:2", " 1.0 ",
            "99999999999:1", "1_2", "1-2-3", "\x0b1:2", "", "1:2:3"]
WORDS = ["yes", "no", "YES", "yess", "same", "foreign", "maybe", "optional", "extras",
         "Optional ", "required x", "whatever", "unknown", ""]


def pick(rng, pool, valid, clean):
    """A value of the pool; when clean, one of its first `valid` (the well-formed ones)."""
    return rng.choice(pool[:valid] if clean else pool)


def relation_value(rng, clean):
    entries = []
    for _ in range(rng.randint(0, 4)):
        alternatives = []
        for _ in range(rng.choice([1, 1, 1, 2, 3])):
            alternatives.append(pick(rng, PACKAGES, 6, clean) + pick(rng, ARCHES, 4, clean)
                                + pick(rng, RELATIONS, 10, clean))
        entries.append(rng.choice([" | ", "|", " |\n "]).join(alternatives))
    separators = [", ", ",", ",\n ", " , "] + ([] if clean else [",,", ",\n \n "])
    return rng.choice(separators).join(entries)


def field_value(rng, name, clean):
    lower = name.lower()
    if lower in ("depends", "pre-depends", "provides", "recommends", "suggests", "breaks",
                 "conflicts", "replaces", "enhances", "recommended", "optional"):
        return relation_value(rng, clean)
    if lower in ("version", "config-version", "revision"):
        return pick(rng, VERSIONS, 5, clean)
    if lower == "package":
        return pick(rng, PACKAGES, 6, clean)
    if lower in ("essential", "protected"):
        return rng.choice(["yes", "no", "YES", "No "]) if clean else rng.choice(WORDS)
    if lower == "multi-arch":
        return rng.choice(["same", "foreign", "allowed", "no"]) if clean else rng.choice(WORDS)
    if lower in ("priority", "class"):
        return rng.choice(["optional", "extra", "whatever", "Required"]) if clean else rng.choice(WORDS)
    if lower == "architecture":
        return rng.choice(["all", "amd64", "", "a_b", "All"])
    if lower == "conffiles":
        return rng.choice(["\n /etc/ab 0123", "\n /etc/ab 0123 obsolete\n ./x/y 4 remove-on-upgrade",
                           " /etc/a abc", "\n a 12", "\n ./ 12", "\n /etc/x  "])
    if lower in ("filename", "size", "md5sum"):
        return rng.choice(["a", "a b", "", "\n a", "1 2 3"])
    if lower == "description":
        return rng.choice(["short", "short\n long\n .\n more", "d\n \n x", ""])
    return rng.choice(["value", "", "J\xf6rg", "a: b", "multi\n line"])


def control_text(rng):
    clean = rng.random() < 0.6
    fields = []
    if clean or rng.random() < 0.9:
        fields.append(("Package", rng.choice(PACKAGES[:4])))
    if clean or rng.random() < 0.9:
        fields.append(("Version", rng.choice(VERSIONS[:3])))
    others = [n for n in NAMES[2:20] if n not in ("Status", "Config-Version")]
    names = (rng.sample(others, rng.randint(0, 7)) if clean
             else [rng.choice(NAMES) for _ in range(rng.randint(0, 7))])
    for name in names:
        fields.append((name, field_value(rng, name, clean)))
    rng.shuffle(fields)
    lines = []
    for name, value in fields:
        spelled = rng.choice([name, name, name.lower(), name.upper()])
        lines.append(spelled + rng.choice([": ", ":", " : ", ":\t", ":  "]) + value + "\n")
    text = "".join(lines).encode("latin-1")
    if rng.random() < 0.3:
        text = rng.choice([b"\n", b"\n\n", b"\x1a\n", b""]) + text
    if rng.random() < 0.3:
        text += rng.choice([b"\n", b"\n\n", b"\nx", b"x"] + ([] if clean else [b"\nPackage: b\n", b"\x1a"]))
    if rng.random() < 0.1:
        text = text.replace(b"\n", b"\r\n")
    # Bytes changed at random.
    alphabet = b"\n \t\r:,|()<>=\0\x1a\x0b\x0c#-a1~+._\xe9"
    for _ in range(0 if clean else rng.choice([0, 1, 1, 2, 3])):
        if not text:
            break
        at = rng.randrange(len(text))
        kind = rng.random()
        c = bytes([alphabet[rng.randrange(len(alphabet))]])
        if kind < 0.4:
            text = text[:at] + c + text[at:]
        elif kind < 0.7:
            text = text[:at] + text[at + 1:]
        else:
            text = text[:at] + c + text[at + 1:]
    return text


def ar(members):
    out = b"!<arch>\n"
    for name, data in members:
        out += (name.encode().ljust(16) + b"0".ljust(12) + b"0".ljust(6) + b"0".ljust(6)
                + b"100644".ljust(8) + str(len(data)).encode().ljust(10) + b"`\n" + data)
        if len(data) % 2:
            out += b"\n"
    return out


def tar_of(entries):
    buf = io.BytesIO()
    with tarfile.open(fileobj=buf, mode="w", format=tarfile.GNU_FORMAT) as tar:
        for name, data in entries:
            info = tarfile.TarInfo(name)
            info.size = len(data)
            info.mode = 0o644
            tar.addfile(info, io.BytesIO(data))
    return buf.getvalue()


# Names and kinds of the other entries of --shapes: besides the plain ones,
# a contiguous file, a type tar does not know, a dump folder and a volume
# label, which tar unpacks as a file, a file, a folder and nothing.
SHAPE_NAMES = ["a", "b", "d", "d/x", "d/e", "h", "control", "control/x", "a/b", "."]
SHAPE_KINDS = [tarfile.REGTYPE, tarfile.REGTYPE, tarfile.DIRTYPE, tarfile.DIRTYPE, tarfile.LNKTYPE,
               tarfile.LNKTYPE, tarfile.SYMTYPE, tarfile.FIFOTYPE, tarfile.CONTTYPE, b"A", b"D",
               b"V"]
# Link targets: through ".." (tar strips a hard link's leading part up to its
# last ".."), and symbolic ones of 4,095 and 4,096 bytes (tar cannot create
# the longer).
SHAPE_TARGETS = SHAPE_NAMES + ["control", "none", "/etc/hostname", "../x", "x/../a", "../control",
                               "t" * 4095, "t" * 4096]
# Folder modes: another user than root cannot get into a folder its owner
# cannot search or write, once tar has set its mode.
SHAPE_FOLDER_MODES = [0o755, 0o755, 0o755, 0o000, 0o555, 0o300]
# Pax records (in a part of the members, on entries and in a global header)
# that tar takes or rejects ("Extended header uid=4294967296 is out of
# range", "Malformed extended header: invalid mtime=abc").
PAX_KEYS = ["uid", "gid", "mtime", "atime", "ctime", "comment"]
PAX_VALUES = ["0", "007", "-0", "4294967295", "4294967296", "-1", "abc", "", "1.5", "1.5x", "+1",
              "9223372036854775807", "9223372036854775808", "-9223372036854775808.5",
              "18446744073709551616"]


def pax_records(rng):
    return {rng.choice(PAX_KEYS): rng.choice(PAX_VALUES)}


def shaped_tar(rng, control):
    """A control member of "control" and other entries around it, of every kind."""
    buf = io.BytesIO()
    entries = []
    for _ in range(rng.randrange(1, 7)):
        name = rng.choice(SHAPE_NAMES)
        kind = rng.choice(SHAPE_KINDS)
        entries.append((rng.choice(["./", ""]) + name if name != "." else name, kind,
                        rng.choice(SHAPE_TARGETS)))
    entries.insert(rng.randrange(len(entries) + 1), (rng.choice(["./control", "control"]),
                                                      tarfile.REGTYPE, None))
    pax = rng.random() < 0.4
    options = {"format": tarfile.PAX_FORMAT if pax else tarfile.GNU_FORMAT}
    if pax and rng.random() < 0.2:
        options["pax_headers"] = pax_records(rng)
    with tarfile.open(fileobj=buf, mode="w", **options) as tar:
        for name, kind, link in entries:
            info = tarfile.TarInfo(name)
            info.type = kind
            folder = kind in (tarfile.DIRTYPE, b"D")
            info.mode = rng.choice(SHAPE_FOLDER_MODES) if folder else 0o644
            data = (control if link is None
                    else b"x\n" if kind in (tarfile.REGTYPE, tarfile.CONTTYPE, b"A", b"D", b"V")
                    else b"")
            if kind in (tarfile.LNKTYPE, tarfile.SYMTYPE):
                info.linkname = link if kind == tarfile.SYMTYPE else rng.choice(["./", ""]) + link
            if pax and rng.random() < 0.3:
                info.pax_headers = pax_records(rng)
            info.size = len(data)
            tar.addfile(info, io.BytesIO(data) if data else None)
    return buf.getvalue()


def generate(folder, count, seed, shapes=False):
    rng = random.Random(seed)
    debs = []
    for i in range(count):
        control = control_text(rng)
        if shapes and rng.random() < 0.7:
            member = shaped_tar(rng, control)
        else:
            member = tar_of([(rng.choice(["./control", "control"]), control)])
        deb = ar([("debian-binary", b"2.0\n"), ("control.tar", member), ("data.tar", tar_of([]))])
        path = os.path.join(folder, "g%06d.deb" % i)
        with open(path, "wb") as f:
            f.write(deb)
        debs.append(path)
    return debs


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("folder", nargs="?", default="/var/cache/apt/archives")
    ap.add_argument("--reader", default=os.path.join(root, "build", "tests", "deb_fields"))
    ap.add_argument("--generate", type=int, default=0, metavar="N")
    ap.add_argument("--seed", default="62")
    ap.add_argument("--keep", metavar="DIR", help="write the generated DEBs there and keep them")
    ap.add_argument("--shapes", action="store_true",
                    help="other entries around control in the generated control members")
    args = ap.parse_args()
    if not os.access(args.reader, os.X_OK):
        sys.exit("deb-fields-compare: no reader at %s (scripts/build.sh)" % args.reader)
    jobs = int(os.environ.get("JOBS", os.cpu_count() or 1))
    work = None
    if args.generate:
        if args.keep:
            os.makedirs(args.keep, exist_ok=True)
            folder = args.keep
        else:
            folder = work = tempfile.mkdtemp(prefix="deb-fields-")
        debs = generate(folder, args.generate, args.seed, args.shapes)
        what = "%d generated DEBs (seed %s)" % (len(debs), args.seed)
    else:
        folder = os.path.abspath(args.folder)
        debs = sorted(os.path.join(folder, n) for n in os.listdir(folder) if n.endswith(".deb"))
        what = "%d DEBs of %s" % (len(debs), folder)
    try:
        counts, failures = compare(debs, args.reader, jobs, args.shapes) if debs else ({}, [])
    finally:
        if work:
            shutil.rmtree(work)
    for failure in failures:
        print(failure)
    print("%s: %s" % (what, ", ".join("%d %s" % (v, k) for k, v in counts.items())))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
