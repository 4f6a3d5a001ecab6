#!/usr/bin/env python3
"""Writes the files of a sample baseline (called by gen-sample.sh).

    gen-sample.py <dir> <N> <seed> <cache> <jobs>

Writes <dir>/bundle (N packages and one VMware bundle), <dir>/manifest (the
manifest files, one element per line), <dir>/import (<id>_conf folders) and
<dir>/comp_list (the package file names, one a line). Everything follows from
N and the seed: names, versions and device ids are invented, every time stamp
is fixed, archive members are sorted. RPMs (rpmbuild, many packages per call)
and DEBs (dpkg-deb) are kept in the cache folder under a hash of their inputs,
so a second generation only copies them.
"""

import concurrent.futures
import hashlib
import io
import json
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

# Part of every cache key: raise it when the packages' contents change.
GENERATOR_VERSION = "1"
EPOCH = 1700000000
ZIP_TIME = (2023, 11, 14, 22, 13, 20)
RPMS_PER_BUILD = 100
MEMBER_DIR = "usr/share/fleetwright"

# One package kind per slot of twenty: 8 RPM, 5 DEB, 3 .fwpkg, 2 .zip, 2 .fpexe.
KIND_PATTERN = ["rpm", "deb", "rpm", "fwpkg", "rpm", "deb", "zip", "rpm", "fpexe", "deb",
                "rpm", "fwpkg", "rpm", "deb", "zip", "rpm", "fpexe", "deb", "fwpkg", "rpm"]

FAMILIES = ["kestrel", "orrin", "tamber", "quillon", "vessa", "brannoc", "halvard", "morrow",
            "sablet", "tindra", "corvane", "ellery"]
DEVICES = [("nic", "Network", "network adapter"), ("sas", "Storage", "SAS controller"),
           ("nvme", "Storage", "NVMe drive"), ("fc", "Storage", "Fibre Channel adapter"),
           ("gpu", "Accelerator", "accelerator card"), ("bmc", "Management", "management controller"),
           ("raid", "Storage", "array controller"), ("cna", "Network", "converged adapter")]
SERVERS = ["Sample Server S10", "Sample Server S20", "Sample Server S30", "Sample Blade B5",
           "Sample Edge E2", "Sample Tower T1"]
LINUX = [("Sample Linux 8", "8", "6"), ("Sample Linux 9", "9", "2"),
         ("Sample Enterprise Linux 15", "15", "4")]


def digest(*parts):
    h = hashlib.sha256()
    for part in parts:
        h.update(part if isinstance(part, bytes) else str(part).encode())
        h.update(b"\0")
    return h.hexdigest()


class Picker:
    """Deterministic choices from the seed, independent of Python's random."""

    def __init__(self, seed):
        self.seed = seed

    def num(self, *key):
        return int(digest(self.seed, *key)[:12], 16)

    def pick(self, items, *key):
        return items[self.num(*key) % len(items)]


def esc(text):
    return (text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
            .replace('"', "&quot;"))


class Package:
    def __init__(self, index, kind, p):
        self.index = index
        self.kind = kind
        fam = p.pick(FAMILIES, "family", index)
        dev, self.category, self.what = p.pick(DEVICES, "device", index)
        self.dev = dev
        self.major = 1 + p.num("major", index) % 9
        self.minor = p.num("minor", index) % 40
        self.patch = p.num("patch", index) % 100
        self.release = str(1 + p.num("release", index) % 5)
        self.version = f"{self.major}.{self.minor}.{self.patch}"
        self.vendor = f"F{0x100 + p.num('ven', index) % 0xE00:03X}"
        self.device = f"{p.num('dev', index) % 0x10000:04X}"
        self.subvendor = f"F{0x100 + p.num('subven', index) % 0xE00:03X}"
        self.subdevice = f"{p.num('subdev', index) % 0x10000:04X}"
        self.servers = sorted({p.pick(SERVERS, "server", index, k) for k in range(2)})
        self.os = p.pick(LINUX, "os", index)
        self.config = kind in ("zip", "fpexe") and p.num("config", index) % 3 == 0
        self.product = f"SMP{index:05d}"
        number = 600000 + index
        if kind == "rpm":
            self.name = f"{fam}-{dev}-drv-{index:05d}"
            self.file = f"{self.name}-{self.version}-{self.release}.noarch.rpm"
            self.role, self.key = "Driver", f"driver:{fam}{dev}"
        elif kind == "deb":
            self.name = f"{fam}-{dev}-tools-{index:05d}"
            self.file = f"{self.name}_{self.version}-{self.release}_all.deb"
            self.role, self.key = "Software", f"software:{fam}{dev}"
        elif kind == "fwpkg":
            self.name = f"{fam.upper()}_{dev.upper()}_{index:05d}"
            self.file = f"{self.name}_{self.version}.fwpkg"
            self.role, self.key = "Firmware", f"firmware:{dev}"
        elif kind == "vmware":
            self.name = f"cp{number:06d}"
            self.file = f"{self.name}.zip"
            self.role, self.key = "Driver", "driver:vmware:zip"
        else:
            self.name = f"cp{number:06d}"
            self.file = f"{self.name}.{kind}"
            self.role, self.key = "Firmware", f"firmware:{dev}"
        self.id = self.file.rsplit(".", 1)[0]
        self.title = f"{fam.capitalize()} {self.what} {self.role.lower()} {index:05d}"
        self.payload = digest("payload", p.seed, index).encode() * 4

    def modalias(self):
        return f"pci:v0000{self.vendor}d0000{self.device}sv*sd*bc*sc*i*"

    def vibs(self):
        return [(f"{self.name}-vib{k}", f"{self.version}-1OEM.800",
                 f"vib20/{self.name}-vib{k}/{self.name}-vib{k}.vib") for k in range(2)]


# --- descriptions ------------------------------------------------------------------

def xlate(tag, lang, text):
    return f'<{tag}_xlate lang="{lang}">{esc(text)}</{tag}_xlate>'


def product_version(pkg, lang="en", file_bytes=0, md5=""):
    """The product_version element of a package, on one line."""
    cn = lang == "cn"
    name = f"{pkg.title} (cn)" if cn else pkg.title
    out = [f'<product_version><id product="{pkg.product}" version="{pkg.version}"/>',
           f'<name>{xlate("name", lang, name)}</name>',
           f'<alt_name>{xlate("alt_name", lang, pkg.name)}</alt_name>',
           f'<description>{xlate("description", lang, f"The {pkg.what} {pkg.role.lower()} of the sample baseline.")}</description>',
           f'<version value="{pkg.version}" revision="A" type_of_change="{1 + pkg.index % 2}"/>',
           f'<category>{xlate("category", lang, f"{pkg.role} - {pkg.category}")}</category>',
           '<installation><install>'
           f'<reboot_required value="{"yes" if pkg.role == "Firmware" else "no"}"/>'
           '</install></installation>',
           '<prerequisites><supported_operating_systems>'
           f'<supported_operating_system name="{pkg.os[0]}" platform="x86_64" major="{pkg.os[1]}" minor="{pkg.os[2]}" sr=""/>'
           '</supported_operating_systems>']
    if pkg.kind != "vmware":
        out.append('<supported_devices><supported_devices_and><supported_device type="pci">'
                   f'<supported_device_data name="ven">{pkg.vendor}</supported_device_data>'
                   f'<supported_device_data name="dev">{pkg.device}</supported_device_data>'
                   f'<supported_device_data name="subven">{pkg.subvendor}</supported_device_data>'
                   f'<supported_device_data name="subdev">{pkg.subdevice}</supported_device_data>'
                   '</supported_device></supported_devices_and></supported_devices>')
    out.append(f'<required_diskspace size_kb="{64 + pkg.index % 512}"/></prerequisites>')
    out.append(f'<sw_keys><sw_keys_and><sw_key name="{pkg.dev}">'
               f'<sw_key_expectedpath>{pkg.key}</sw_key_expectedpath></sw_key></sw_keys_and></sw_keys>')
    out.append('<divisions><division>' + xlate("division", lang, "Sample Servers") + '</division></divisions>')
    out.append('<revision_history>'
               f'<revision><version value="{pkg.version}" revision="A" type_of_change="1"/>'
               f'<revision_enhancements_xlate lang="{lang}"><revision_enhancements_xlate_part>Support for more {esc(pkg.what)}s.</revision_enhancements_xlate_part></revision_enhancements_xlate>'
               '</revision>'
               f'<revision><version value="{pkg.major}.0.0"/>'
               f'<revision_fixes_xlate lang="{lang}"><revision_fixes_xlate_part>First release.</revision_fixes_xlate_part></revision_fixes_xlate>'
               '</revision></revision_history>')
    if pkg.config:
        out.append('<component_config><configuration lang="en">'
                   '<param name="speed" type="string" default="auto" value="auto"/>'
                   '</configuration></component_config>')
    if pkg.kind == "vmware":
        out.append('<file_details type="VibMetaData"><metadataResponse><bulletin>'
                   f'<id>{pkg.name.upper()}-{pkg.version}</id><vibList>')
        for name, version, path in pkg.vibs():
            out.append(f'<vib><name>{name}</name><version>{version}</version><vibFile>'
                       f'<relativePath>{path}</relativePath><packedSize>{len(pkg.payload)}</packedSize>'
                       f'<checksum><checksumType>sha-256</checksumType><checksum>{digest(pkg.payload, name)}</checksum></checksum>'
                       '</vibFile></vib>')
        out.append('</vibList></bulletin></metadataResponse></file_details>')
    attrs = f'version="{pkg.version}" release="{pkg.release}"'
    if file_bytes:
        attrs = f'bytes="{file_bytes}" md5sum="{md5}" ' + attrs
    out.append(f'<files><file {attrs}><name>{pkg.file}</name></file></files>')
    out.append('</product_version>')
    return "".join(out)


def component_xml(pkg):
    """The component description a package carries."""
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<meta version="1.0">\n'
            f'<product id="{pkg.product}">{product_version(pkg)}</product>\n</meta>\n').encode()


def cp_xml(pkg):
    """The description of a self-contained component (.zip, .fpexe)."""
    body = product_version(pkg)[len("<product_version>"):-len("</product_version>")]
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            f'<dlx_package version="3.0">{body}</dlx_package>\n').encode()


def product_json(pkg):
    desc = {
        "Package": {
            "Id": {"Product": pkg.product, "Version": pkg.version},
            "Name": [{"Lang": "en", "Value": pkg.title}],
            "Description": [{"Lang": "en", "Value": f"The {pkg.what} firmware of the sample baseline."}],
            "Files": [{"Name": pkg.file, "Version": pkg.version, "Release": pkg.release,
                       "Revision": "A", "TypeOfChange": "1"}],
            "Installation": {"RebootRequired": "yes", "RebootRequirement": "Optional"},
            "Prerequisites": {
                "SupportedOperatingSystems": [{"Name": pkg.os[0], "Platform": "x86_64",
                                               "Major": int(pkg.os[1]), "Minor": int(pkg.os[2]), "Sr": ""}],
                "SupportedDevices": [{"Type": "pci", "Ven": pkg.vendor, "Dev": pkg.device,
                                      "SubVen": pkg.subvendor, "SubDev": pkg.subdevice}],
                "RequiredDiskSpace": {"SizeKB": 64 + pkg.index % 512}},
            "Category": [{"Lang": "en", "Value": f"Firmware - {pkg.category}"}],
            "SWKeys": [{"Name": pkg.dev, "SWKeyExpectedPath": pkg.key}],
        },
        "UpdatableBy": ["RuntimeAgent"],
        "Type": "Firmware",
        "PackageFormat": "fwpkg",
        "Devices": {"Device": [{"Target": f"t-{pkg.index}", "DeviceName": pkg.what, "Version": pkg.version,
                                "FirmwareImages": [{"FileName": f"{pkg.name}.bin", "Order": 1,
                                                    "UEFIFlashable": True, "DirectFlashOK": True,
                                                    "InstallDurationSec": 60}]}]},
    }
    return (json.dumps(desc, indent=1, sort_keys=True) + "\n").encode()


# --- archives ----------------------------------------------------------------------

def zip_bytes(members, prefix=b""):
    """A zip archive of (name, data) members, sorted, with fixed times."""
    buf = io.BytesIO()
    buf.write(prefix)
    with zipfile.ZipFile(buf, "a" if prefix else "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in sorted(members):
            info = zipfile.ZipInfo(name, ZIP_TIME)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            info.create_system = 3
            z.writestr(info, data)
    return buf.getvalue()


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def build_plain(pkg, bundle):
    if pkg.kind == "fwpkg":
        data = zip_bytes([(f"{pkg.id}.json", product_json(pkg)), (f"{pkg.name}.bin", pkg.payload)])
    elif pkg.kind == "zip":
        data = zip_bytes([(f"{pkg.name}.xml", cp_xml(pkg)), (f"{pkg.name}.bin", pkg.payload)])
    elif pkg.kind == "fpexe":
        stub = b"MZ\x90\x00sample self-extracting component\n" + b"\0" * 30
        data = zip_bytes([(f"{pkg.name}.xml", cp_xml(pkg)), (f"{pkg.name}.bin", pkg.payload)], stub)
    else:  # vmware bundle
        vml = ['<?xml version="1.0" encoding="UTF-8"?>', "<bulletins>",
               f"<bulletin><id>{pkg.name.upper()}-{pkg.version}</id><vibList>"]
        members = []
        for name, version, path in pkg.vibs():
            vib = pkg.payload + name.encode()
            members.append((path, vib))
            vml.append(f"<vib><name>{name}</name><version>{version}</version><vibFile>"
                       f"<relativePath>{path}</relativePath><packedSize>{len(vib)}</packedSize>"
                       f"<checksum><checksumType>sha-256</checksumType>"
                       f"<checksum>{hashlib.sha256(vib).hexdigest()}</checksum></checksum>"
                       "</vibFile></vib>")
        vml += ["</vibList></bulletin>", "</bulletins>", ""]
        members.append(("vmware.xml", "\n".join(vml).encode()))
        members.append((f"{pkg.name}.xml", cp_xml(pkg)))
        data = zip_bytes(members)
    write(os.path.join(bundle, pkg.file), data)


# --- RPM and DEB builds, cached ----------------------------------------------------

def run(cmd, **kw):
    env = dict(os.environ, SOURCE_DATE_EPOCH=str(EPOCH), LC_ALL="C.UTF-8", TZ="UTC")
    r = subprocess.run(cmd, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, **kw)
    if r.returncode != 0:
        sys.stderr.write(r.stdout.decode(errors="replace"))
        raise RuntimeError(f"{cmd[0]} failed ({r.returncode})")


def put_tree(root, files):
    for rel, data in files:
        path = os.path.join(root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        write(path, data)
        os.utime(path, (EPOCH, EPOCH))
    for dirpath, dirnames, _ in os.walk(root):
        for d in dirnames:
            os.utime(os.path.join(dirpath, d), (EPOCH, EPOCH))
    os.utime(root, (EPOCH, EPOCH))


def rpm_files(pkg):
    return [(f"{MEMBER_DIR}/{pkg.name}/component.xml", component_xml(pkg)),
            (f"lib/firmware/sample/{pkg.name}.bin", pkg.payload)]


def rpm_spec(batch):
    lines = ["Name: sample-batch", "Version: 1", "Release: 1", "Summary: sample packages",
             "License: MIT", "BuildArch: noarch", "%description", "Sample packages.", ""]
    for pkg in batch:
        n = pkg.name
        lines += [f"%package -n {n}", f"Version: {pkg.version}", f"Release: {pkg.release}",
                  f"Summary: {pkg.title}",
                  f"Provides: firmware({pkg.modalias()})",
                  f"Provides: {n}-api = {pkg.version}",
                  f"Requires: modalias({pkg.modalias()})",
                  "Requires: /bin/sh",
                  f"%description -n {n}", f"{pkg.title}.", f"%files -n {n}"]
        lines += [f"/{rel}" for rel, _ in rpm_files(pkg)]
        lines.append("")
    lines += ["%install", "mkdir -p %{buildroot}", "cp -a %{_sourcedir}/tree/. %{buildroot}/", ""]
    return "\n".join(lines)


def cached(cache, kind, key, build):
    """The cache folder of the key, built by build(folder) when missing."""
    final = os.path.join(cache, kind, key[:2], key)
    if os.path.isdir(final):
        return final
    os.makedirs(os.path.dirname(final), exist_ok=True)
    work = tempfile.mkdtemp(prefix=f".{key[:8]}-", dir=os.path.dirname(final))
    try:
        build(work)
        os.replace(work, final)
    except OSError:
        if not os.path.isdir(final):
            raise
    finally:
        if os.path.isdir(work):
            shutil.rmtree(work, ignore_errors=True)
    return final


def build_rpm_batch(batch, cache):
    spec = rpm_spec(batch)
    files = [f for pkg in batch for f in rpm_files(pkg)]
    key = digest(GENERATOR_VERSION, "rpm", spec, *[p for f in files for p in f])

    def build(out):
        with tempfile.TemporaryDirectory(dir=out) as top:
            put_tree(os.path.join(top, "SOURCES", "tree"), files)
            spec_path = os.path.join(top, "sample.spec")
            write(spec_path, spec.encode())
            run(["rpmbuild", "--quiet", "-bb",
                 "--define", f"_topdir {top}",
                 "--define", "_buildhost sample.invalid",
                 "--define", "use_source_date_epoch_as_buildtime 1",
                 "--define", "clamp_mtime_to_source_date_epoch 1",
                 "--define", "source_date_epoch_from_changelog 0",
                 "--define", "_build_id_links none",
                 "--define", "_binary_payload w1.gzdio",
                 "--define", "_smp_build_nthreads 1",
                 "--define", "__os_install_post %{nil}",
                 spec_path])
            built = os.path.join(top, "RPMS", "noarch")
            for pkg in batch:
                os.replace(os.path.join(built, pkg.file), os.path.join(out, pkg.file))

    return cached(cache, "rpm", key, build)


def deb_control(pkg):
    return (f"Package: {pkg.name}\nVersion: {pkg.version}-{pkg.release}\nArchitecture: all\n"
            "Maintainer: Sample Maker <packages@sample.invalid>\n"
            f"Depends: libc6 (>= 2.31), {pkg.name.rsplit('-', 2)[0]}-common (>= {pkg.major}.0) | sample-common\n"
            f"Provides: {pkg.name}-cli (= {pkg.version}), firmware-{pkg.name}\n"
            f"Description: {pkg.title}\n Sample tools package.\n").encode()


def build_deb(pkg, cache):
    files = [("DEBIAN/control", deb_control(pkg)),
             (f"{MEMBER_DIR}/{pkg.name}/component.xml", component_xml(pkg)),
             (f"usr/lib/sample/{pkg.name}/payload.bin", pkg.payload)]
    key = digest(GENERATOR_VERSION, "deb", *[p for f in files for p in f])

    def build(out):
        with tempfile.TemporaryDirectory(dir=out) as tmp:
            root = os.path.join(tmp, "root")
            put_tree(root, files)
            for dirpath, dirnames, filenames in os.walk(root):
                os.chmod(dirpath, 0o755)
                for f in filenames:
                    os.chmod(os.path.join(dirpath, f), 0o644)
            run(["dpkg-deb", "-Znone", "--root-owner-group", "--build", root,
                 os.path.join(out, pkg.file)])

    return cached(cache, "deb", key, build)


# --- manifest -------------------------------------------------------------------------

def write_lines(path, lines):
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


def write_manifest(mdir, packages, sizes):
    head = '<?xml version="1.0" encoding="UTF-8"?>'
    for lang, name in (("en", "meta-ja.xml"), ("cn", "meta-cn.xml")):
        lines = [head, '<meta version="1.0">']
        for pkg in packages:
            size, md5 = sizes[pkg.file]
            lines.append(f'<product id="{pkg.product}">{product_version(pkg, lang, size, md5)}</product>')
        lines.append("</meta>")
        write_lines(os.path.join(mdir, name), lines)

    for lang, name in (("en", "revision_history-ja.xml"), ("cn", "revision_history-cn.xml")):
        lines = [head, "<revision_histories>", "<revision_history>"]
        for pkg in packages:
            lines.append(
                f'<product_version><id product="{pkg.product}" version="{pkg.version}"/><revision_history>'
                f'<revision><version value="{pkg.version}"/>'
                f'<revision_enhancements_xlate lang="{lang}"><revision_enhancements_xlate_part>Support for more {esc(pkg.what)}s.</revision_enhancements_xlate_part></revision_enhancements_xlate>'
                f'<revision_fixes_xlate lang="{lang}"><revision_fixes_xlate_part>Corrected start-up order.</revision_fixes_xlate_part></revision_fixes_xlate>'
                f'</revision><revision><version value="{pkg.major}.0.0"/></revision>'
                '</revision_history></product_version>')
        lines += ["</revision_history>", "</revision_histories>"]
        write_lines(os.path.join(mdir, name), lines)

    lines = [head, "<system_list>", "<systems>"]
    for server in SERVERS:
        products = "".join(f'<product_version><id product="{p.product}"/></product_version>'
                           for p in packages if server in p.servers)
        lines.append(f'<system><name>{xlate("name", "en", server)}</name>{products}</system>')
    lines += ["</systems>", "</system_list>"]
    write_lines(os.path.join(mdir, "system.xml"), lines)

    lines = [head, "<device_list>", "<devices>"]
    for pkg in packages:
        if pkg.kind == "vmware":
            continue
        lines.append(f'<device><name>{xlate("name", "en", pkg.title)}</name>'
                     f'<deviceidstring>PCI\\VEN_{pkg.vendor}&amp;DEV_{pkg.device}&amp;'
                     f'SUBSYS_{pkg.subdevice}{pkg.subvendor}</deviceidstring></device>')
    lines += ["</devices>", "</device_list>"]
    write_lines(os.path.join(mdir, "device.xml"), lines)


def write_primary(mdir, rpms, sizes, bundle):
    """Repository metadata of the RPMs (the seventh manifest file)."""
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             f'<metadata xmlns="http://linux.duke.edu/metadata/common" '
             f'xmlns:rpm="http://linux.duke.edu/metadata/rpm" packages="{len(rpms)}">']
    for pkg in rpms:
        with open(os.path.join(bundle, pkg.file), "rb") as f:
            sha = hashlib.sha256(f.read()).hexdigest()
        size = sizes[pkg.file][0]
        provides = [(f"firmware({pkg.modalias()})", None), (f"{pkg.name}-api", pkg.version)]
        requires = [(f"modalias({pkg.modalias()})", None), ("/bin/sh", None)]

        def entry(name, version):
            if version is None:
                return f'<rpm:entry name="{esc(name)}"/>'
            return f'<rpm:entry name="{esc(name)}" flags="EQ" epoch="0" ver="{version}" rel="{pkg.release}"/>'
        lines.append(
            f'<package type="rpm"><name>{pkg.name}</name><arch>noarch</arch>'
            f'<version epoch="0" ver="{pkg.version}" rel="{pkg.release}"/>'
            f'<checksum type="sha256" pkgid="YES">{sha}</checksum>'
            f'<summary>{esc(pkg.title)}</summary><description>{esc(pkg.title)}.</description>'
            f'<packager/><url/><time file="1700000000" build="1700000000"/>'
            f'<size package="{size}" installed="{len(pkg.payload)}" archive="0"/>'
            f'<location href="{esc(pkg.file)}"/>'
            f'<format><rpm:license>MIT</rpm:license><rpm:group>Unspecified</rpm:group>'
            f'<rpm:provides>{"".join(entry(n, v) for n, v in provides)}</rpm:provides>'
            f'<rpm:requires>{"".join(entry(n, v) for n, v in requires)}</rpm:requires>'
            f'</format></package>')
    lines.append("</metadata>")
    write_lines(os.path.join(mdir, "primary.xml"), lines)


# --- main -----------------------------------------------------------------------------

def main():
    out, count, seed, cache, jobs = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4], int(sys.argv[5])
    p = Picker(seed)
    packages = [Package(i, KIND_PATTERN[i % len(KIND_PATTERN)], p) for i in range(count)]
    vmware = Package(count, "vmware", p)
    bundle = os.path.join(out, "bundle")
    mdir = os.path.join(out, "manifest")
    imp = os.path.join(out, "import")
    for d in (bundle, mdir, imp):
        os.makedirs(d, exist_ok=True)

    rpms = [pkg for pkg in packages if pkg.kind == "rpm"]
    debs = [pkg for pkg in packages if pkg.kind == "deb"]
    batches = [rpms[i:i + RPMS_PER_BUILD] for i in range(0, len(rpms), RPMS_PER_BUILD)]
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, jobs)) as pool:
        rpm_jobs = [(batch, pool.submit(build_rpm_batch, batch, cache)) for batch in batches]
        deb_jobs = [(pkg, pool.submit(build_deb, pkg, cache)) for pkg in debs]
        for pkg in packages + [vmware]:
            if pkg.kind not in ("rpm", "deb"):
                build_plain(pkg, bundle)
        for batch, job in rpm_jobs:
            folder = job.result()
            for pkg in batch:
                shutil.copyfile(os.path.join(folder, pkg.file), os.path.join(bundle, pkg.file))
        for pkg, job in deb_jobs:
            shutil.copyfile(os.path.join(job.result(), pkg.file), os.path.join(bundle, pkg.file))

    everything = packages + [vmware]
    sizes = {}
    for pkg in everything:
        with open(os.path.join(bundle, pkg.file), "rb") as f:
            data = f.read()
        sizes[pkg.file] = (len(data), hashlib.md5(data).hexdigest())
    write_manifest(mdir, everything, sizes)
    if os.environ.get("SAMPLE_PRIMARY") == "1":
        write_primary(mdir, rpms, sizes, bundle)

    for pkg in everything:
        if pkg.config:
            folder = os.path.join(imp, f"{pkg.id}_conf")
            os.makedirs(folder, exist_ok=True)
            write(os.path.join(folder, f"{pkg.id}.cfg"), b"speed=10G\n")

    write_lines(os.path.join(out, "comp_list"), [pkg.file for pkg in everything])


if __name__ == "__main__":
    main()
