#!/usr/bin/env bash
# Makes the archives of this folder: one tree archived by each real tar
# writer in each of its modes, kept as the writer wrote it
# (<writer>-<mode>[-dot].tar; "-dot" names start with "./").
#
# Run by hand, as root (one file of the tree is owned by uid/gid 3000000),
# with the writers installed (README.md says which packages); CI runs only
# the test over the kept archives. NODE_WRITERS may name a folder whose
# node_modules holds tar@7, tar-stream@3 and archiver@8; without it they are
# installed with npm into the work folder. Prints the writers' versions.
set -euo pipefail
export LC_ALL=C.UTF-8 TZ=UTC
umask 022
here=$(cd "$(dirname "$0")" && pwd)
drivers=$here/drivers
work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT
# The toolchains' caches stay in the work folder.
export GOCACHE=$work/go-cache GOPATH=$work/go-path GOFLAGS=-modcacherw \
  CARGO_HOME=$work/cargo-home CARGO_TARGET_DIR=$work/cargo-target \
  npm_config_cache=$work/npm-cache

# The tree, below ROOT/usr/share/fleetwright:
#   p/component.xml       the description
#   data.txt              an ordinary file
#   sym -> p/component.xml
# and, by the words given (what a writer's mode can store):
#   utf8     ünïcödé-文件.txt, a UTF-8 name
#   long     long-<105 x>/notes.txt: a name part of 110 bytes (GNU long
#            names or pax; no ustar split fits it)
#   split    split-<44 s>/<50 t>/notes.txt: a path of 134 bytes that the
#            ustar prefix holds
#   big      bigowner.txt owned by uid/gid 3000000 (past 7 octal digits)
#   link     hardlink.txt, a second name of data.txt
#   sparse   0-sparse.bin: 1 MiB with five short pieces of data (the last
#            at its end) and holes between them
# Every time stamp is 2023-11-14 22:13:20 UTC.
make_tree() {
  local root=$1 d
  shift
  d=$root/usr/share/fleetwright
  mkdir -p -- "$d/p"
  printf '<meta><product id="P-REAL" version="1.0"/></meta>\n' >"$d/p/component.xml"
  printf 'plain data\n' >"$d/data.txt"
  ln -s p/component.xml "$d/sym"
  local word long split
  long=long-$(printf 'x%.0s' $(seq 105))
  split=split-$(printf 's%.0s' $(seq 44))/$(printf 't%.0s' $(seq 50))
  for word in "$@"; do
    case $word in
      utf8)
        printf 'unicode name\n' >"$d/ünïcödé-文件.txt" ;;
      long)
        mkdir -p -- "$d/$long"
        printf 'long path\n' >"$d/$long/notes.txt" ;;
      split)
        mkdir -p -- "$d/$split"
        printf 'split path\n' >"$d/$split/notes.txt" ;;
      big)
        printf 'big owner\n' >"$d/bigowner.txt"
        chown 3000000:3000000 -- "$d/bigowner.txt" ;;
      link)
        ln -- "$d/data.txt" "$d/hardlink.txt" ;;
      sparse)
        truncate -s 1M -- "$d/0-sparse.bin"
        local at
        for at in 8192 262144 524288 786432 1048570; do
          printf 'sparse@%d' "$at" |
            dd of="$d/0-sparse.bin" bs=1 seek="$at" conv=notrunc status=none
        done
        truncate -s 1M -- "$d/0-sparse.bin" ;;
      *)
        echo "make_tree: unknown word $word" >&2
        exit 2 ;;
    esac
  done
  find "$root" -exec touch -h -d @1700000000 {} +
}

# tree NAME WORD...: a fresh tree in the work folder; prints its root.
tree() {
  local root=$work/trees/$1
  shift
  rm -rf -- "$root"
  mkdir -p -- "$root"
  make_tree "$root" "$@"
  printf '%s\n' "$root"
}

out() { printf '%s/%s.tar\n' "$here" "$1"; }

# What every mode that stores it all gets.
full=(utf8 long split big link)

rm -f -- "$here"/*.tar

# --- GNU tar -------------------------------------------------------------
# ustar: the 110-byte name part cannot be split into prefix and name, and
# uid 3000000 does not fit (tar refuses the file); v7: no name past 99
# bytes, no such uid. The sparse file goes in where the format stores holes.
gnutar() { # NAME TREE ARGS...: archives "usr" and, as NAME-dot, "."
  local name=$1 root=$2
  shift 2
  tar --sort=name "$@" -C "$root" -cf "$(out "$name")" usr
  tar --sort=name "$@" -C "$root" -cf "$(out "$name-dot")" .
}
t=$(tree gnutar-sparse "${full[@]}" sparse)
gnutar gnutar-gnu "$t" --format=gnu --sparse
gnutar gnutar-oldgnu "$t" --format=oldgnu --sparse
for v in 0.0 0.1 1.0; do
  tar --sort=name --format=posix --sparse --sparse-version=$v -C "$t" \
    -cf "$(out "gnutar-posix-sparse${v/./}")" usr
done
t=$(tree gnutar-full "${full[@]}")
gnutar gnutar-posix "$t" --format=posix
gnutar gnutar-pax "$t" --format=pax
t=$(tree gnutar-ustar utf8 split link)
gnutar gnutar-ustar "$t" --format=ustar
t=$(tree gnutar-v7 utf8 link)
gnutar gnutar-v7 "$t" --format=v7

# --- bsdtar (libarchive) -------------------------------------------------
# gnutar writes a sparse file's holes out as data (no sparse entry there);
# pax and paxr store holes. ustar and v7 have the same limits as GNU tar's
# (bsdtar leaves the file of uid 3000000 out, exit status 0).
bsdtar_both() { # NAME TREE FORMAT
  bsdtar --format="$3" -C "$2" -cf "$(out "$1")" usr
  bsdtar --format="$3" -C "$2" -cf "$(out "$1-dot")" .
}
t=$(tree bsdtar-full "${full[@]}")
bsdtar_both bsdtar-gnutar "$t" gnutar
t=$(tree bsdtar-sparse "${full[@]}" sparse)
bsdtar_both bsdtar-pax "$t" pax
bsdtar_both bsdtar-paxr "$t" paxr
t=$(tree bsdtar-ustar utf8 split link)
bsdtar_both bsdtar-ustar "$t" ustar
t=$(tree bsdtar-v7 utf8 link)
bsdtar_both bsdtar-v7 "$t" v7

# --- dpkg-deb: the data member of a package built from the tree ----------
t=$(tree dpkg-deb "${full[@]}")
mkdir -p -- "$t/DEBIAN"
printf 'Package: fixture\nVersion: 1.0\nArchitecture: all\nMaintainer: Fixtures <fixtures@example.invalid>\nDescription: tar writer fixture\n' \
  >"$t/DEBIAN/control"
dpkg-deb --build -Zxz "$t" "$work/fixture.deb" >/dev/null
dpkg-deb --fsys-tarfile "$work/fixture.deb" >"$(out dpkg-deb-data)"

# --- Python tarfile ------------------------------------------------------
# USTAR: no 110-byte name part, no uid past 7 digits ("overflow in number
# field").
python=/usr/bin/python3
t=$(tree python-full "${full[@]}")
for m in gnu pax pax-global; do
  "$python" "$drivers/writers.py" "$m" "$t" "$(out "python-$m")"
done
t=$(tree python-ustar utf8 split link)
"$python" "$drivers/writers.py" ustar "$t" "$(out python-ustar)"
# Absolute names and hard link targets ("/usr/..."), which tar reads with
# the leading "/" removed.
t=$(tree python-absolute "${full[@]}")
for m in gnu pax; do
  "$python" "$drivers/writers.py" "absolute-$m" "$t" "$(out "python-absolute-$m")"
done

# --- Go archive/tar ------------------------------------------------------
# USTAR: no 110-byte name part, no uid past 7 digits, no name that is not
# ASCII ("USTAR cannot encode Name").
mkdir -p -- "$work/go"
cp -- "$drivers/writers.go" "$work/go/main.go"
(cd "$work/go" && go mod init fixtures >/dev/null 2>&1 && go build -o writers .)
t=$(tree go-full "${full[@]}")
for m in default pax gnu pax-fileinfo gnu-fileinfo; do
  "$work/go/writers" "$m" "$t" "$(out "go-$m")"
done
t=$(tree go-ustar split link)
"$work/go/writers" ustar "$t" "$(out go-ustar)"

# --- Rust tar crate (Debian's librust-tar-dev, no registry) ---------------
# It puts a GNU long name before any header (ustar, old too) and writes
# base-256 ids in any header: every mode stores the whole tree.
mkdir -p -- "$work/rust/.cargo"
cp -r -- "$drivers/rust/Cargo.toml" "$drivers/rust/src" "$work/rust/"
cat >"$work/rust/.cargo/config.toml" <<'EOF'
[source.crates-io]
replace-with = "debian"
[source.debian]
directory = "/usr/share/cargo/registry"
[net]
offline = true
EOF
(cd "$work/rust" && cargo build --release --quiet)
rust=$CARGO_TARGET_DIR/release/tar-writer-fixtures
t=$(tree rust-full "${full[@]}")
for m in gnu ustar old dir-all; do
  "$rust" "$m" "$t" "$(out "rust-$m")"
done

# --- Apache Commons Compress --------------------------------------------
# ERROR modes: no name past 100 bytes (it never splits into the prefix), no
# uid past 7 digits. TRUNCATE cuts names at 100 bytes.
mkdir -p -- "$work/java"
javac -d "$work/java" -cp /usr/share/java/commons-compress.jar "$drivers/Writers.java"
java_run() { java -cp "$work/java:/usr/share/java/commons-compress.jar" Writers "$@"; }
t=$(tree commons-full "${full[@]}")
for lm in gnu posix; do
  for bm in star posix; do
    java_run "$lm" "$bm" "$t" "$(out "commons-$lm-$bm")"
  done
done
java_run truncate posix "$t" "$(out commons-truncate-posix)"
t=$(tree commons-error utf8 link)
java_run error error "$t" "$(out commons-error-error)"

# --- Perl Archive::Tar ---------------------------------------------------
t=$(tree perl-full "${full[@]}")
perl "$drivers/writers.pl" default "$t" "$(out perl-default)"
perl "$drivers/writers.pl" noprefix "$t" "$(out perl-noprefix)"

# --- git archive (no owners, no hard links: a second name is a file) -----
t=$(tree git "${full[@]}")
git -C "$t" init -q
git -C "$t" add -A
GIT_AUTHOR_DATE=@1700000000 GIT_COMMITTER_DATE=@1700000000 \
  git -C "$t" -c user.name=Fixtures -c user.email=fixtures@example.invalid \
  commit -q -m tree
git -C "$t" archive --format=tar -o "$(out git-archive)" HEAD

# --- GNU cpio ------------------------------------------------------------
# -H ustar: no uid past 7 digits (cpio leaves the file out); the 110-byte
# name part goes whole into the prefix, with an empty name. -H tar: no name
# past 99 bytes.
cpio_both() { # NAME TREE FORMAT
  (cd "$2" && find usr | LC_ALL=C sort | cpio --quiet -o -H "$3") >"$(out "$1")"
  (cd "$2" && find . | LC_ALL=C sort | cpio --quiet -o -H "$3") >"$(out "$1-dot")"
}
t=$(tree cpio-ustar utf8 long split link)
cpio_both cpio-ustar "$t" ustar
t=$(tree cpio-tar utf8 link)
cpio_both cpio-tar "$t" tar

# --- MirBSD pax -----------------------------------------------------------
# -x ustar: no 110-byte name part, no uid past 7 digits (pax leaves the
# file out); -x tar: no name past 99 bytes.
mirpax_both() { # NAME TREE FORMAT
  (cd "$2" && pax -w -x "$3" -f "$(out "$1")" usr)
  (cd "$2" && pax -w -x "$3" -f "$(out "$1-dot")" .)
}
t=$(tree mirpax-ustar utf8 split link)
mirpax_both mirpax-ustar "$t" ustar
t=$(tree mirpax-tar utf8 link)
mirpax_both mirpax-tar "$t" tar

# --- busybox tar ---------------------------------------------------------
t=$(tree busybox "${full[@]}")
(cd "$t" && busybox tar -cf "$(out busybox-tar)" usr)
(cd "$t" && busybox tar -cf "$(out busybox-tar-dot)" .)

# --- 7-Zip ---------------------------------------------------------------
# -snl/-snh store symbolic and hard links as links, -snoi/-snon the owners.
t=$(tree 7zip "${full[@]}")
for m in default gnu pax posix; do
  extra=()
  [ "$m" = default ] || extra=("-mm=$m")
  (cd "$t" && 7zz a -bso0 -bsp0 -ttar "${extra[@]}" -snl -snh -snoi -snon "$(out "7zip-$m")" usr)
done

# --- Ruby ----------------------------------------------------------------
# Gem::Package::TarWriter: no 110-byte name part (TooLongFileName); it has
# no hard links and stores no owners. Minitar stores the whole tree (it
# follows the symbolic link).
t=$(tree ruby-gem utf8 split big link)
ruby "$drivers/writers.rb" gem "$t" "$(out ruby-gem)"
t=$(tree ruby-minitar "${full[@]}")
ruby "$drivers/writers.rb" minitar "$t" "$(out ruby-minitar)"

# --- PHP PharData ---------------------------------------------------------
t=$(tree php "${full[@]}")
php -d phar.readonly=0 "$drivers/writers.php" "$t" "$(out php-phardata)"

# --- Erlang erl_tar ------------------------------------------------------
t=$(tree erlang "${full[@]}")
escript "$drivers/writers.escript" "$t" "$(out erlang-erl_tar)"

# --- node: tar 7, tar-stream 3, archiver 8 -------------------------------
modules=${NODE_WRITERS:-}
if [ -z "$modules" ]; then
  modules=$work/node
  mkdir -p -- "$modules"
  (cd "$modules" && npm init -y >/dev/null && npm install --silent tar@7 tar-stream@3 archiver@8 >/dev/null)
fi
t=$(tree node "${full[@]}")
for m in tar tar-portable tar-nopax tar-stream archiver; do
  node "$drivers/writers.mjs" "$modules" "$m" "$t" "$(out "node-$m")"
done

# --- versions ------------------------------------------------------------
node_version() { node -e 'console.log(require(process.argv[1] + "/node_modules/" + process.argv[2] + "/package.json").version)' "$modules" "$1"; }
{
  echo "GNU tar: $(tar --version | head -n1)"
  echo "bsdtar: $(bsdtar --version)"
  echo "dpkg-deb: $(dpkg-query -W -f '${Version}' dpkg)"
  echo "Python: $("$python" --version)"
  echo "Go: $(go version)"
  echo "Rust tar crate: $(sed -n '/^name = "tar"$/{n;p}' "$work/rust/Cargo.lock"), $(rustc --version)"
  echo "Commons Compress: $(dpkg-query -W -f '${Version}' libcommons-compress-java), $(java -version 2>&1 | head -n1)"
  echo "Archive::Tar: $(perl -MArchive::Tar -e 'print $Archive::Tar::VERSION')"
  echo "git: $(git --version)"
  echo "cpio: $(cpio --version | head -n1)"
  echo "MirBSD pax: $(dpkg-query -W -f '${Version}' pax)"
  echo "busybox: $(busybox | head -n1)"
  echo "7-Zip: $(7zz | sed -n 2p)"
  echo "Ruby: $(ruby --version), RubyGems $(ruby -e 'require "rubygems"; print Gem::VERSION'), minitar $(dpkg-query -W -f '${Version}' ruby-minitar)"
  echo "PHP: $(php --version | head -n1)"
  echo "Erlang/OTP: $(dpkg-query -W -f '${Version}' erlang-base), stdlib $(erl -noshell -eval 'application:load(stdlib), {ok, V} = application:get_key(stdlib, vsn), io:format("~s~n", [V]), halt().')"
  echo "node: $(node --version), tar $(node_version tar), tar-stream $(node_version tar-stream), archiver $(node_version archiver)"
}
ls -l -- "$here"/*.tar | awk '{ total += $5 } END { print NR " archives, " total " bytes" }'
