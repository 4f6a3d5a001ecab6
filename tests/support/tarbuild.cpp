/*
 * Builds archives in memory from the inside out. A header block is laid down field by field and
 * its check sum is counted last; entries, pax headers and long names are such a block plus padded
 * data. Callers join these pieces and close them with tarEnd(), and a DEB wraps a tar stream as a
 * member of an ar archive.
 */
#include "support/tarbuild.h"

#include <gtest/gtest.h>

#include <cstring>

namespace fwrtest {

namespace {

QByteArray octal(qint64 value, int width)
{
    // Digits fill all but the last byte, which is NUL: 0644 at width 8 becomes "0000644" and a
    // NUL. A value with more digits is not cut and would run into the next field.
    return QByteArray::number(value, 8).rightJustified(width - 1, '0') + '\0';
}

void put(QByteArray &block, int offset, const QByteArray &value)
{
    // There is no bounds check: offset plus length must stay within the block, which also holds
    // for the raw bytes of a header.
    std::memcpy(block.data() + offset, value.constData(), size_t(value.size()));
}

} // namespace

QByteArray tarHeader(const TarHeader &header)
{
    QByteArray h(512, '\0');
    put(h, 0, header.name.left(100));
    put(h, 100, octal(header.type == '5' ? 0755 : 0644, 8));
    put(h, 108, octal(0, 8));
    put(h, 116, octal(0, 8));
    put(h, 124, header.sizeField.isEmpty() ? octal(header.size, 12) : header.sizeField.left(12));
    put(h, 136, octal(0, 12));
    // The format counts the check sum field as eight blanks, so they must be in place before the
    // sum is taken.
    put(h, 148, QByteArray(8, ' '));
    h[156] = header.type;
    put(h, 157, header.link.left(100));
    put(h, 257, header.magic.left(8));
    put(h, 345, header.prefix.left(155));
    for (const auto &bytes : header.raw)
        put(h, bytes.first, bytes.second);
    qint64 sum = 0;
    // The two ways differ from byte 0x80 up: 0xE9 adds 233 unsigned but takes away 23 when signed.
    for (char c : h)
        sum += header.sum == TarHeader::Signed ? qint64(static_cast<signed char>(c)) : uchar(c);
    if (header.sum == TarHeader::Wrong)
        ++sum;
    // Six digits are enough for an unsigned sum, as 512 bytes of 255 give 130560, octal 377000.
    put(h, 148, header.sumField ? header.sumField(sum).left(8)
                                : QByteArray::number(sum, 8).rightJustified(6, '0')
                                      + QByteArray("\0 ", 2));
    return h;
}

QByteArray tarPadded(const QByteArray &data)
{
    // The outer remainder keeps full blocks as they are: 512 bytes gain nothing, 513 gain 511.
    return data + QByteArray((512 - data.size() % 512) % 512, '\0');
}

QByteArray tarEntry(const QByteArray &name, char type, const QByteArray &data,
                    const QByteArray &link)
{
    TarHeader h;
    // Searching from size - 99 leaves at most 98 bytes after the slash. A 120-byte name is
    // searched from offset 21; a slash at 30 gives a 30-byte prefix and an 89-byte name.
    const int split = name.size() < 100 ? -1 : name.indexOf('/', name.size() - 99);
    EXPECT_TRUE(name.size() < 100 || (split > 0 && split <= 155)) << name.constData();
    h.name = split < 0 ? name : name.mid(split + 1);
    if (split > 0)
        h.prefix = name.left(split);
    h.type = type;
    h.size = type == '0' ? data.size() : 0;
    h.link = link;
    return tarHeader(h) + (type == '0' ? tarPadded(data) : QByteArray());
}

QByteArray paxRecord(const QByteArray &key, const QByteArray &value)
{
    const QByteArray body = ' ' + key + '=' + value + '\n';
    // The length counts its own digits.
    int length = body.size() + 1;
    // Repeats until the number fits itself: a body of 98 bytes tries 99, then 100, and settles at
    // 101, since three digits and 98 bytes make 101.
    while (QByteArray::number(length).size() + body.size() != length)
        length = QByteArray::number(length).size() + body.size();
    return QByteArray::number(length) + body;
}

QByteArray paxHeader(const QByteArray &records, char type)
{
    TarHeader h;
    h.name = "./PaxHeaders/entry";
    h.type = type;
    h.size = records.size();
    return tarHeader(h) + tarPadded(records);
}

QByteArray gnuLongName(const QByteArray &name, char type)
{
    TarHeader h;
    h.name = "././@LongLink";
    h.type = type;
    // The stored name ends with a NUL, which counts as data.
    h.size = name.size() + 1;
    h.magic = QByteArray("ustar  \0", 8);
    return tarHeader(h) + tarPadded(name + '\0');
}

QByteArray tarEnd()
{
    return QByteArray(1024, '\0');
}

QByteArray arMember(const QByteArray &name, const QByteArray &data)
{
    // The fields add up to 60 bytes with the closing mark. leftJustified does not cut, so a name
    // over 16 bytes would shift all that follows.
    const QByteArray h = name.leftJustified(16, ' ') + QByteArray("0").leftJustified(12, ' ')
                         + QByteArray("0").leftJustified(6, ' ')
                         + QByteArray("0").leftJustified(6, ' ')
                         + QByteArray("100644").leftJustified(8, ' ')
                         + QByteArray::number(data.size()).leftJustified(10, ' ') + "`\n";
    // Members start at even offsets; the filling newline is not counted in the size field.
    return h + data + (data.size() % 2 ? QByteArray("\n") : QByteArray());
}

QByteArray debWithData(const QByteArray &package, const QByteArray &member,
                       const QByteArray &data)
{
    const QByteArray control = "Package: " + package
                               + "\nVersion: 1.0\nArchitecture: all\nMaintainer: Test "
                                 "<test@example.invalid>\nDescription: test\n";
    const QByteArray controlTar = tarEntry("./control", '0', control) + tarEnd();
    return "!<arch>\n" + arMember("debian-binary", "2.0\n") + arMember("control.tar", controlTar)
           + arMember(member, data);
}

} // namespace fwrtest
