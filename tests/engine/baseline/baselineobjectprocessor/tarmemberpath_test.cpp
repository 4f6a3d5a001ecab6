// The tar reader for the file at one exact path, read into memory (the DEB
// field query's "control"), and the largest file a stream unpacks to.
#include <gtest/gtest.h>

#include "engine/baseline/baselineobjectprocessor/tarmemberwriter.h"
#include "support/tarbuild.h"

namespace {

using fwrtest::paxHeader;
using fwrtest::paxRecord;
using fwrtest::tarEnd;
using fwrtest::tarEntry;
using Outcome = CTarMemberWriter::EOutcome;

// Feeds tar streams built in memory to CTarMemberWriter and compares its outcome, the content it
// kept and the largest file size it met. readPath() takes one reader through one stream and
// returns these three together in SRead. The first test runs a table of streams in several piece
// sizes, since the cut must not change the result; the second sets the two check modes against
// each other on the same stream.
struct SRead
{
    Outcome outcome;
    QByteArray content;
    qint64 largest;
};

// The stream in pieces of `piece` bytes (0: one piece).
SRead readPath(const QByteArray &path, const QByteArray &stream, int piece,
               CTarMemberWriter::ECheck check = CTarMemberWriter::MemberOnly)
{
    CTarMemberWriter reader(path, 64 * 1024, check);
    // The lower bound of 1 keeps the step positive for an empty stream. With pieces of 7, a stream
    // of 1024 bytes gives 146 full pieces and a last one of 2.
    const int step = piece > 0 ? piece : qMax(1, int(stream.size()));
    bool wanted = true;
    for (int at = 0; wanted && at < stream.size(); at += step)
        wanted = reader.feed(stream.constData() + at, qMin(step, int(stream.size()) - at));
    // When feed() returns false the reader wants no more data, so the loop stops and finish() is
    // left out; it is called just for a stream taken to its end.
    if (wanted)
        reader.finish();
    return {reader.outcome(), reader.content(), reader.largestFileSize()};
}

// A sparse file of `realSize` bytes holding "abcde" at 100 (pax 0.0).
QByteArray sparseFile(const QByteArray &name, qint64 realSize)
{
    fwrtest::TarHeader header;
    header.name = name;
    // The header gives the 5 bytes really stored, while the full size stands in the pax records
    // alone. They come first because a pax header applies to the entry after it.
    header.size = 5;
    return paxHeader(paxRecord("GNU.sparse.size", QByteArray::number(realSize))
                     + paxRecord("GNU.sparse.numblocks", "1") + paxRecord("GNU.sparse.offset", "100")
                     + paxRecord("GNU.sparse.numbytes", "5"))
           + fwrtest::tarHeader(header) + fwrtest::tarPadded("abcde");
}

TEST(TarMemberPath, TakesTheFileAtItsPathOnlyAndKeepsItInMemory)
{
    const QByteArray mine = "Package: mine\n";
    const QByteArray other = "Package: other\n";
    struct Case
    {
        const char *what;
        QByteArray stream;
        Outcome outcome;
        QByteArray content;
        qint64 largest;
    };
    // The largest size takes in other files than the one asked for, and refused streams too. With
    // a 14-byte "mine" and a 15-byte "other", the doubled file in folder x makes it 30 while the
    // content stays 14 bytes.
    const Case cases[] = {
        {"with ./", tarEntry("./control", '0', mine) + tarEnd(), CTarMemberWriter::Written, mine,
         mine.size()},
        {"without ./", tarEntry("control", '0', mine) + tarEnd(), CTarMemberWriter::Written, mine,
         mine.size()},
        {"empty", tarEntry("./control", '0', {}) + tarEnd(), CTarMemberWriter::Written, {}, 0},
        {"one of the same base name first",
         tarEntry("./x/", '5') + tarEntry("./x/control", '0', other + other)
             + tarEntry("./control", '0', mine) + tarEnd(),
         CTarMemberWriter::Written, mine, 2 * other.size()},
        {"in a folder only", tarEntry("./x/", '5') + tarEntry("./x/control", '0', mine) + tarEnd(),
         CTarMemberWriter::NotFound, {}, mine.size()},
        {"a folder of its name first", tarEntry("./control/", '5') + tarEntry("./control", '0', mine)
                                           + tarEnd(),
         CTarMemberWriter::Refused, {}, mine.size()},
        {"a link of its name", tarEntry("./control", '2', {}, "md5sums") + tarEnd(),
         CTarMemberWriter::NotFound, {}, 0},
        {"twice", tarEntry("./control", '0', other) + tarEntry("./control", '0', mine) + tarEnd(),
         CTarMemberWriter::Refused, other, other.size()},
        {"a sparse file after it", tarEntry("./control", '0', mine)
                                       + sparseFile("./big", 100 * 1024 * 1024) + tarEnd(),
         CTarMemberWriter::Written, mine, 100 * 1024 * 1024},
        {"a sparse file of its name", sparseFile("./control", 1000) + tarEnd(),
         CTarMemberWriter::Refused, {}, 1000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // 0 hands over the whole stream, 1 cuts inside each header field, 7 never settles into
        // step with the 512-byte tar blocks, and 512 gives one block per call.
        for (int piece : {0, 1, 7, 512}) {
            SCOPED_TRACE(piece);
            const SRead read = readPath("control", c.stream, piece);
            EXPECT_EQ(read.outcome, c.outcome);
            // Content is compared for a written file alone; the size below is checked for each
            // outcome.
            if (c.outcome == CTarMemberWriter::Written) {
                EXPECT_EQ(read.content, c.content);
            }
            EXPECT_EQ(read.largest, c.largest);
        }
    }
    // A path of several parts.
    const SRead nested = readPath("a/b", tarEntry("./b", '0', other) + tarEntry("./a/", '5')
                                             + tarEntry("./a/b", '0', mine) + tarEnd(),
                                  0);
    // The file ./b comes first and shares the last part of the path, so matching by base name
    // would have returned the wrong content.
    EXPECT_EQ(nested.outcome, CTarMemberWriter::Written);
    EXPECT_EQ(nested.content, mine);
}

// Read entry by entry, the paths held in view are bounded: names of many
// parts, each of another first folder, are refused past the bound, and the
// same number of entries under one folder is read.
TEST(TarMemberPath, EveryEntryHoldsABoundedNumberOfPathsInView)
{
    // Each long name runs through 2000 nested folders "a". In "many" the differing first folder
    // makes them all distinct, 40 x 2001 = 80040 folder paths; in "under" the 40 files share the
    // same 2001.
    const QByteArray deep = QByteArray("a/").repeated(2000) + "f";
    QByteArray many, under;
    for (int i = 0; i < 40; ++i) {
        const QByteArray name = QByteArray::number(i) + "/" + deep;
        // A tar header's name field has 100 bytes, so the full name travels in a GNU long-name
        // entry ahead and replaces the short one in the header.
        many += fwrtest::gnuLongName(name) + tarEntry(name.left(99), '0', "x");
        under += fwrtest::gnuLongName("d/" + deep + QByteArray::number(i))
                 + tarEntry("d/x", '0', "x");
    }
    const QByteArray control = tarEntry("./control", '0', "Package: p\n");
    // The wanted file comes first and has been read by then, yet a later entry still turns the
    // outcome to Refused. With the default check the same stream is Written.
    EXPECT_EQ(readPath("control", control + many + tarEnd(), 0, CTarMemberWriter::EveryEntry).outcome,
              CTarMemberWriter::Refused);
    EXPECT_EQ(readPath("control", control + many + tarEnd(), 0).outcome, CTarMemberWriter::Written);
    EXPECT_EQ(readPath("control", control + under + tarEnd(), 0, CTarMemberWriter::EveryEntry).outcome,
              CTarMemberWriter::Written);
}

} // namespace
