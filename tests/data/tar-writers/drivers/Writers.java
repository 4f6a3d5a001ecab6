// Apache Commons Compress over a tree: java Writers LONGMODE BIGMODE ROOT OUT
//
// LONGMODE: gnu, posix, truncate, error (TarArchiveOutputStream's
// LONGFILE_*); BIGMODE: star, posix, error (BIGNUMBER_*). Entries come from
// TarArchiveEntry(Path, name, NOFOLLOW_LINKS) (which reads the owner ids);
// symbolic links and a second name of a file (a hard link) are entries of
// their link type with the target as link name.
import java.io.IOException;
import java.io.OutputStream;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.stream.Collectors;
import java.util.stream.Stream;
import org.apache.commons.compress.archivers.tar.TarArchiveEntry;
import org.apache.commons.compress.archivers.tar.TarArchiveOutputStream;
import org.apache.commons.compress.archivers.tar.TarConstants;

public class Writers {
    static void walk(Path root, Path rel, List<Path> out) throws IOException {
        out.add(rel);
        Path path = root.resolve(rel);
        if (Files.isDirectory(path, LinkOption.NOFOLLOW_LINKS)) {
            List<Path> children;
            try (Stream<Path> s = Files.list(path)) {
                children = s.map(p -> p.getFileName()).sorted().collect(Collectors.toList());
            }
            for (Path child : children)
                walk(root, rel.resolve(child), out);
        }
    }

    public static void main(String[] args) throws IOException {
        int longMode = Map.of("gnu", TarArchiveOutputStream.LONGFILE_GNU,
                              "posix", TarArchiveOutputStream.LONGFILE_POSIX,
                              "truncate", TarArchiveOutputStream.LONGFILE_TRUNCATE,
                              "error", TarArchiveOutputStream.LONGFILE_ERROR).get(args[0]);
        int bigMode = Map.of("star", TarArchiveOutputStream.BIGNUMBER_STAR,
                             "posix", TarArchiveOutputStream.BIGNUMBER_POSIX,
                             "error", TarArchiveOutputStream.BIGNUMBER_ERROR).get(args[1]);
        Path root = Paths.get(args[2]);
        List<Path> paths = new ArrayList<>();
        walk(root, Paths.get("usr"), paths);
        Map<Object, String> seen = new HashMap<>();
        try (OutputStream file = Files.newOutputStream(Paths.get(args[3]));
             TarArchiveOutputStream tar = new TarArchiveOutputStream(file, "UTF-8")) {
            tar.setLongFileMode(longMode);
            tar.setBigNumberMode(bigMode);
            for (Path rel : paths) {
                Path path = root.resolve(rel);
                String name = rel.toString();
                TarArchiveEntry entry = new TarArchiveEntry(path, name, LinkOption.NOFOLLOW_LINKS);
                Object inode = Files.getAttribute(path, "unix:ino", LinkOption.NOFOLLOW_LINKS);
                int links = (Integer) Files.getAttribute(path, "unix:nlink", LinkOption.NOFOLLOW_LINKS);
                if (Files.isSymbolicLink(path)) {
                    TarArchiveEntry link = new TarArchiveEntry(name, TarConstants.LF_SYMLINK);
                    link.setLinkName(Files.readSymbolicLink(path).toString());
                    link.setModTime(entry.getModTime());
                    entry = link;
                } else if (entry.isFile() && links > 1 && seen.containsKey(inode)) {
                    TarArchiveEntry link = new TarArchiveEntry(name, TarConstants.LF_LINK);
                    link.setLinkName(seen.get(inode));
                    link.setModTime(entry.getModTime());
                    link.setMode(entry.getMode());
                    entry = link;
                } else if (entry.isFile()) {
                    seen.put(inode, name);
                }
                tar.putArchiveEntry(entry);
                if (entry.isFile() && !entry.isLink() && !entry.isSymbolicLink())
                    Files.copy(path, tar);
                tar.closeArchiveEntry();
            }
            tar.finish();
        }
    }
}
