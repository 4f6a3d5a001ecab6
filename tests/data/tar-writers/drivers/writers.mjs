// node's tar writers over a tree: node writers.mjs MODULES MODE ROOT OUT
//
// MODULES: the folder holding node_modules with tar, tar-stream, archiver.
// MODE:
//   tar, tar-portable, tar-nopax  node-tar's tar.c() over "usr" (as it
//                 comes, with { portable: true }, with { noPax: true });
//   tar-stream    tar-stream's pack.entry() for each path (sorted), with the
//                 owner ids, symbolic links and a second name of a file as
//                 a hard link ("link");
//   archiver      archiver's TarArchive with directory("usr").
import { createRequire } from 'node:module';
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const [modules, mode, root, out] = process.argv.slice(2);
const require = createRequire(path.join(path.resolve(modules), 'package.json'));

function walk(rel, list) {
  list.push(rel);
  const st = fs.lstatSync(path.join(root, rel));
  if (st.isDirectory())
    for (const name of fs.readdirSync(path.join(root, rel)).sort())
      walk(rel + '/' + name, list);
  return list;
}

async function main() {
  if (mode.startsWith('tar') && mode !== 'tar-stream') {
    const tar = require('tar');
    await tar.c({ file: out, cwd: root, portable: mode === 'tar-portable', noPax: mode === 'tar-nopax' },
                ['usr']);
    return;
  }
  if (mode === 'tar-stream') {
    const pack = require('tar-stream').pack();
    const done = new Promise((resolve, reject) => {
      const file = fs.createWriteStream(out);
      file.on('finish', resolve).on('error', reject);
      pack.pipe(file);
    });
    const seen = new Map();
    for (const rel of walk('usr', [])) {
      const full = path.join(root, rel);
      const st = fs.lstatSync(full);
      const header = { name: rel, mode: st.mode & 0o7777, uid: st.uid, gid: st.gid, mtime: st.mtime };
      let data = null;
      if (st.isSymbolicLink()) {
        Object.assign(header, { type: 'symlink', linkname: fs.readlinkSync(full) });
      } else if (st.isDirectory()) {
        header.type = 'directory';
      } else if (st.nlink > 1 && seen.has(st.ino)) {
        Object.assign(header, { type: 'link', linkname: seen.get(st.ino) });
      } else {
        seen.set(st.ino, rel);
        data = fs.readFileSync(full);
      }
      await new Promise((resolve, reject) =>
        data ? pack.entry(header, data, (e) => (e ? reject(e) : resolve()))
             : pack.entry(header, (e) => (e ? reject(e) : resolve())));
    }
    pack.finalize();
    await done;
    return;
  }
  if (mode === 'archiver') {
    const { TarArchive } = await import(
      pathToFileURL(path.join(path.resolve(modules), 'node_modules/archiver/index.js')).href);
    const archive = new TarArchive();
    const done = new Promise((resolve, reject) => {
      const file = fs.createWriteStream(out);
      file.on('close', resolve).on('error', reject);
      archive.on('error', reject).on('warning', reject);
      archive.pipe(file);
    });
    archive.directory(path.join(root, 'usr'), 'usr');
    await archive.finalize();
    await done;
    return;
  }
  throw new Error('unknown mode ' + mode);
}

main().catch((e) => { console.error(e); process.exit(1); });
