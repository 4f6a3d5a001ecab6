// Go's archive/tar over a tree: writers MODE ROOT OUT (make-archives.sh builds
// it as the main.go of a module of its own)
//
// MODE:
//   default       tar.FileInfoHeader as it comes, no format chosen: the
//                 writer picks USTAR, PAX or GNU for each entry;
//   ustar, pax, gnu  that format chosen, without access and change times;
//   pax-fileinfo, gnu-fileinfo  that format chosen on tar.FileInfoHeader as
//                 it comes, so that its access and change times are stored
//                 (pax records, or the GNU header's atime/ctime fields).
// A second name of a file is written as a hard link (TypeLink).
package main

import (
	"archive/tar"
	"io"
	"io/fs"
	"log"
	"os"
	"path/filepath"
	"syscall"
	"time"
)

func main() {
	mode, root, out := os.Args[1], os.Args[2], os.Args[3]
	format := map[string]tar.Format{
		"default": tar.FormatUnknown, "ustar": tar.FormatUSTAR, "pax": tar.FormatPAX,
		"gnu": tar.FormatGNU, "pax-fileinfo": tar.FormatPAX, "gnu-fileinfo": tar.FormatGNU,
	}[mode]
	keepTimes := mode == "default" || mode == "pax-fileinfo" || mode == "gnu-fileinfo"
	f, err := os.Create(out)
	if err != nil {
		log.Fatal(err)
	}
	tw := tar.NewWriter(f)
	seen := map[uint64]string{}
	err = filepath.WalkDir(filepath.Join(root, "usr"), func(path string, d fs.DirEntry, err error) error {
		if err != nil {
			return err
		}
		rel, _ := filepath.Rel(root, path)
		fi, err := os.Lstat(path)
		if err != nil {
			return err
		}
		link := ""
		if fi.Mode()&fs.ModeSymlink != 0 {
			if link, err = os.Readlink(path); err != nil {
				return err
			}
		}
		hdr, err := tar.FileInfoHeader(fi, link)
		if err != nil {
			return err
		}
		hdr.Name = filepath.ToSlash(rel)
		if fi.IsDir() {
			hdr.Name += "/"
		}
		st := fi.Sys().(*syscall.Stat_t)
		if fi.Mode().IsRegular() && st.Nlink > 1 {
			if first, ok := seen[st.Ino]; ok {
				hdr.Typeflag = tar.TypeLink
				hdr.Linkname = first
				hdr.Size = 0
			} else {
				seen[st.Ino] = hdr.Name
			}
		}
		if !keepTimes {
			hdr.AccessTime = time.Time{}
			hdr.ChangeTime = time.Time{}
		}
		hdr.Format = format
		if err := tw.WriteHeader(hdr); err != nil {
			return err
		}
		if hdr.Typeflag == tar.TypeReg {
			in, err := os.Open(path)
			if err != nil {
				return err
			}
			defer in.Close()
			if _, err := io.Copy(tw, in); err != nil {
				return err
			}
		}
		return nil
	})
	if err != nil {
		log.Fatal(err)
	}
	if err := tw.Close(); err != nil {
		log.Fatal(err)
	}
	if err := f.Close(); err != nil {
		log.Fatal(err)
	}
}
