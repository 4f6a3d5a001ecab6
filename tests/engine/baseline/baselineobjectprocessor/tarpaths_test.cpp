// The paths of the tar reader: names as GNU tar takes them without -P, and
// sets of paths that find a path that is one with another in some locale.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QList>

#include <vector>

#include "engine/baseline/baselineobjectprocessor/tarpaths.h"

namespace {

using tarpaths::CKeyer;
using tarpaths::CPathSet;
using tarpaths::EName;
using tarpaths::EOrigin;
using tarpaths::SKey;

TEST(TarPaths, NamesAsTarTakesThemWithoutP)
{
    const struct {
        QByteArray name;
        bool folder;
        EName result;
        QByteArray path;
    } cases[] = {
        {"usr/a", false, EName::Good, "usr/a"},
        {"./usr/a", false, EName::Good, "usr/a"},
        {"/usr/a", false, EName::Good, "usr/a"},
        {"///usr/a", false, EName::Good, "usr/a"},
        {"/./usr/a", false, EName::Good, "usr/a"},
        {"/usr/", true, EName::Good, "usr"},
        {"/", true, EName::Good, ""},
        {"//.", false, EName::Good, ""},
        {"./", false, EName::Good, ""},
        {"/usr/", false, EName::SlashForm, ""},
        {"", false, EName::Empty, ""},
        {"/../usr/a", false, EName::OtherForm, ""},
        {"usr/../a", false, EName::OtherForm, ""},
        {"usr//a", false, EName::OtherForm, ""},
        {".//usr/a", false, EName::OtherForm, ""},
        {"usr/./a", false, EName::OtherForm, ""},
        {"././usr/a", false, EName::OtherForm, ""},
        {"usr/" + QByteArray(256, 'p'), false, EName::PartTooLong, ""},
        {"usr/" + QByteArray(255, 'p'), false, EName::Good, "usr/" + QByteArray(255, 'p')},
        {QByteArray(4095, '/'), true, EName::Good, ""},
        {QByteArray(4096, '/'), true, EName::TooLong, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.left(40).toStdString());
        tarpaths::SPath path;
        EXPECT_EQ(tarpaths::readName(c.name, c.folder, path), c.result);
        if (c.result == EName::Good) {
            EXPECT_EQ(path.text, c.path);
            QList<QByteArray> parts;
            for (size_t i = 0; i < path.parts.size(); ++i)
                parts << QByteArray(path.partData(i), path.partSize(i));
            EXPECT_EQ(parts, c.path.isEmpty() ? QList<QByteArray>() : c.path.split('/'));
        }
    }
}

// Paths are one in some locale when they are the same bytes, or when either
// is of a pax name and they differ only in parts outside ASCII at the same
// places.
TEST(TarPaths, PathsThatAreOneInSomeLocale)
{
    const CKeyer keyer;
    const auto key = [&keyer](const QByteArray &name, EOrigin origin) {
        tarpaths::SPath path;
        EXPECT_EQ(tarpaths::readName(name, false, path), EName::Good);
        std::vector<SKey> keys;
        keyer.prefixes(path, origin, keys);
        return keys.back();
    };
    const EOrigin raw = EOrigin::Header, pax = EOrigin::Pax;
    const struct {
        QByteArray a;
        EOrigin originA;
        QByteArray b;
        EOrigin originB;
        bool same;
    } cases[] = {
        {"usr/a", raw, "usr/a", raw, true},
        {"usr/a", raw, "usr/a", pax, true},
        {"usr/a", pax, "usr/b", pax, false},
        {"usr/\xe9", raw, "usr/\xe9", raw, true},
        {"usr/\xe9", raw, "usr/\xc3\xa9", raw, false},
        {"usr/\xe9", raw, "usr/\xc3\xa9", pax, true},
        {"usr/\xc3\xa9\xe2\x82\xac", pax, "usr/\xc3\x83\xc2\xa9", pax, true},
        {"usr/\xd0\xb6/x", pax, "usr/\xc3\xa9/x", pax, true},
        {"usr/\xd0\xb6/x", pax, "usr/\xc3\xa9/y", pax, false},
        {"usr/\xc3\xa9", pax, "usr/e", raw, false},
        {"usr/\xc3\xa9", pax, "usr/\xc3\xa9/x", pax, false},
        {"\xe9/a", raw, "\xe9\xe9/a", raw, false},
        // In this process's locale (C) every byte below 0x80 stands for
        // itself: a control byte or "\\" is no part outside ASCII here
        // (tar in VISCII or SHIFT_JIS, with the reader, differs).
        {"usr/\x02", raw, "usr/\x02", pax, true},
        {"usr/\x02", raw, "usr/\xe1\xba\xb2", pax, false},
        {"usr/\\", raw, "usr/\xc2\xa5", pax, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.a.toHex().toStdString() + " " + c.b.toHex().toStdString());
        const SKey a = key(c.a, c.originA), b = key(c.b, c.originB);
        EXPECT_EQ(tarpaths::samePath(a, b), c.same);
        EXPECT_EQ(tarpaths::samePath(b, a), c.same);
        CPathSet set;
        set.insert(a);
        EXPECT_EQ(set.contains(b), c.same);
        CPathSet other;
        other.insert(b);
        EXPECT_EQ(other.contains(a), c.same);
    }
}

// Which bytes stand for themselves, in C (this process does not set the
// locale): those below 0x80 but NUL.
TEST(TarPaths, AsciiOfTheCLocale)
{
    for (int c = 0; c < 256; ++c)
        EXPECT_EQ(tarpaths::isLocaleAscii(uchar(c)), c > 0 && c < 0x80) << c;
}

// A set finds each path put in and no other, however many there are.
TEST(TarPaths, ASetOfManyPaths)
{
    const CKeyer keyer;
    CPathSet set;
    std::vector<SKey> keys;
    const auto keysOf = [&](int i, const char *tail, EOrigin origin) {
        tarpaths::SPath path;
        tarpaths::readName(QByteArray("usr/lib/") + QByteArray::number(i) + tail, false, path);
        keyer.prefixes(path, origin, keys);
    };
    for (int i = 0; i < 200000; ++i) {
        keysOf(i, i % 3 ? "/f" : "/\xc3\xa9", i % 2 ? EOrigin::Pax : EOrigin::Header);
        set.insert(keys.back());
    }
    EXPECT_EQ(set.size(), 200000u);
    for (int i = 0; i < 200000; i += 7) {
        keysOf(i, i % 3 ? "/f" : "/\xc3\xa9", EOrigin::Header);
        EXPECT_TRUE(set.contains(keys.back())) << i;
        EXPECT_FALSE(set.contains(keys[2])) << "a folder of a path is no path of the set";
        keysOf(i, "/g", EOrigin::Header);
        EXPECT_FALSE(set.contains(keys.back())) << i;
    }
    set.clear();
    EXPECT_EQ(set.size(), 0u);
    EXPECT_FALSE(set.contains(keys.back()));
}

} // namespace
