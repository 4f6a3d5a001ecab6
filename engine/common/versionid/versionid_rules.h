#ifndef FWR_ENGINE_COMMON_VERSIONID_VERSIONID_RULES_H
#define FWR_ENGINE_COMMON_VERSIONID_VERSIONID_RULES_H

#include <QChar>
#include <QString>

// Reading helpers shared by the version classes.
namespace versionid_rules {

// Field n (from 0) of a text cut at single separator characters; two
// separators in a row enclose an empty field, a field beyond the last is empty.
QString field(const QString &text, QChar sep, int n);
// Field n to the end: the rest after the n-th separator (empty when there are
// fewer than n separators).
QString fieldsFrom(const QString &text, QChar sep, int n);
// The text before the first blank.
QString firstWord(const QString &text);
// The character that ends a dotted field written with a build separator:
// "-" when text contains one, else "_" when it contains one, else ".".
QChar fieldSeparator(const QString &text);

// Signed 32-bit decimal (or other base) read; surrounding white space allowed.
// A failed read gives 0 and false.
int readInt(const QString &text, bool *ok, int base = 10);

// The whole text is one or more ASCII letters or digits.
bool isAlphanumeric(const QString &text);
// The first maximal run of ASCII letters; empty when there is none. The
// position of the run goes to *pos (-1 when none) when pos is given.
QString letterRun(const QString &text, int *pos = nullptr);

// Sign (-1, 0, 1) of the ordinal comparison of two texts by UTF-16 code units.
int textCompare(const QString &a, const QString &b);
// Sign (-1, 0, 1) of a - b.
int numberCompare(long long a, long long b);

// Compares two runs of decimal digits (any Unicode decimal digit) by value, of
// any length.
int digitRunCompare(const QString &a, const QString &b);

} // namespace versionid_rules

#endif
