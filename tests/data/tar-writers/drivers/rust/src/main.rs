// The Rust tar crate (the writer of cargo-deb) over a tree:
// tar-writer-fixtures MODE ROOT OUT
//
// MODE: gnu, ustar, old: headers from Header::new_gnu(), new_ustar() or
// new_old() filled from the files' metadata, written with append_data /
// append_link (which put a GNU long name entry before any header whose name
// does not fit); dir-all: Builder::append_dir_all with its own headers
// (GNU), symbolic links kept as links. A second name of a file is written
// as a hard link, except by append_dir_all, which has none.
use std::collections::HashMap;
use std::fs;
use std::io;
use std::os::unix::fs::MetadataExt;
use std::path::{Path, PathBuf};
use tar::{Builder, EntryType, Header};

fn walk(root: &Path, rel: &Path, out: &mut Vec<PathBuf>) -> io::Result<()> {
    out.push(rel.to_path_buf());
    let meta = fs::symlink_metadata(root.join(rel))?;
    if meta.is_dir() {
        let mut names: Vec<_> = fs::read_dir(root.join(rel))?
            .map(|e| e.map(|e| e.file_name()))
            .collect::<io::Result<_>>()?;
        names.sort();
        for name in names {
            walk(root, &rel.join(name), out)?;
        }
    }
    Ok(())
}

fn main() -> io::Result<()> {
    let args: Vec<String> = std::env::args().collect();
    let (mode, root, out) = (args[1].as_str(), Path::new(&args[2]), &args[3]);
    let mut builder = Builder::new(fs::File::create(out)?);
    if mode == "dir-all" {
        builder.follow_symlinks(false);
        builder.append_dir_all("usr", root.join("usr"))?;
        builder.into_inner()?;
        return Ok(());
    }
    let mut paths = Vec::new();
    walk(root, Path::new("usr"), &mut paths)?;
    let mut seen: HashMap<u64, PathBuf> = HashMap::new();
    for rel in paths {
        let path = root.join(&rel);
        let meta = fs::symlink_metadata(&path)?;
        let mut header = match mode {
            "gnu" => Header::new_gnu(),
            "ustar" => Header::new_ustar(),
            "old" => Header::new_old(),
            _ => panic!("unknown mode {}", mode),
        };
        header.set_metadata(&meta);
        if meta.file_type().is_symlink() {
            header.set_entry_type(EntryType::Symlink);
            header.set_size(0);
            builder.append_link(&mut header, &rel, fs::read_link(&path)?)?;
        } else if meta.is_file() && meta.nlink() > 1 && seen.contains_key(&meta.ino()) {
            header.set_entry_type(EntryType::Link);
            header.set_size(0);
            builder.append_link(&mut header, &rel, &seen[&meta.ino()])?;
        } else if meta.is_file() {
            seen.insert(meta.ino(), rel.clone());
            builder.append_data(&mut header, &rel, fs::File::open(&path)?)?;
        } else {
            builder.append_data(&mut header, &rel, io::empty())?;
        }
    }
    builder.into_inner()?;
    Ok(())
}
