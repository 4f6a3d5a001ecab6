// Tar streams, ar archives and DEBs put together byte by byte, for tests that
// need forms the tools do not write (hostile or odd headers).

#ifndef FWR_TESTS_SUPPORT_TARBUILD_H
#define FWR_TESTS_SUPPORT_TARBUILD_H

#include <QByteArray>
#include <QList>
#include <QPair>

#include <functional>

namespace fwrtest {

// The fields of one tar header block that a test sets; the rest is zero.
struct TarHeader
{
    QByteArray name;
    char type = '0';
    qint64 size = 0;
    QByteArray link;
    // "ustar\0" "00" (POSIX), "ustar  \0" (GNU) or empty (v7).
    QByteArray magic = QByteArray("ustar\0" "00", 8);
    QByteArray prefix;
    // 12 raw bytes written in place of the octal size, when not empty.
    QByteArray sizeField;
    // The check sum: the sum of the bytes (unsigned), of the bytes taken as
    // signed, or one off.
    enum ESum { Unsigned, Signed, Wrong } sum = Unsigned;
    // Bytes put at their offsets over the fields above (before the check
    // sum is counted), for the spellings of other writers.
    QList<QPair<int, QByteArray>> raw;
    // The check sum field spelt from the sum, when given (else six octal
    // digits, a NUL and a blank).
    std::function<QByteArray(qint64)> sumField;
};

QByteArray tarHeader(const TarHeader &header);
// Data padded with NULs to whole blocks.
QByteArray tarPadded(const QByteArray &data);
// A ustar entry: type '0' with its data, a link ('1', '2') or a folder
// ('5'); a name of 100 bytes or more is split at a "/" into prefix and name.
QByteArray tarEntry(const QByteArray &name, char type, const QByteArray &data = {},
                    const QByteArray &link = {});
// A pax record "<length> <key>=<value>\n".
QByteArray paxRecord(const QByteArray &key, const QByteArray &value);
// A pax header with the given records: 'x' for the next entry, 'g' for
// every later one.
QByteArray paxHeader(const QByteArray &records, char type = 'x');
// A GNU long name ('L') or long link name ('K') for the next entry.
QByteArray gnuLongName(const QByteArray &name, char type = 'L');
// The two zero blocks that end an archive.
QByteArray tarEnd();

// One member of an ar archive.
QByteArray arMember(const QByteArray &name, const QByteArray &data);
// A DEB of the given package whose data member has the given name and
// bytes (uncompressed control member).
QByteArray debWithData(const QByteArray &package, const QByteArray &member,
                       const QByteArray &data);

} // namespace fwrtest

#endif
