#ifndef FWR_ENGINE_BASELINE_CAPABILITIES_CAPABILITY_H
#define FWR_ENGINE_BASELINE_CAPABILITIES_CAPABILITY_H

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QString>

// One capability that a package provides or requires, as the package tools
// describe it. Stored as the columns component_file_name, szDepName, szType,
// szVersion and szCompareType of the dependency tables.
struct SCapability
{
    QString componentFileName;  // package file it belongs to; empty when the caller holds the component
    QString name;               // szDepName
    QString type;               // "library", "file" or "package"
    QString version;            // "*" when the capability names none
    QString compareType;        // "GTE", "LTE", "GT", "LT", "EQ" or "NA"
};

Q_DECLARE_METATYPE(SCapability)

// The capability of one line of package tool output (rpm -qR, rpm --provides
// and the like). The line is read up to its first NUL byte as UTF-8 and
// trimmed. A line that is blank, that contains "none", that is exactly
// "kernel", or - when sourceText contains sourceMarker (any case, e.g. a
// query of a "src.rpm" package) - that contains "kernel" in any case gives
// no capability (false). Otherwise:
//   - a line holding ".so" is a "library", else one holding "/" a "file":
//     the whole line is the name, version "*", operator "NA";
//   - anything else is a "package": the first of ">=", "<=", ">", "<", "="
//     that occurs splits it into name and version (GTE, LTE, GT, LT, EQ);
//     without one the whole line is the name, "*" and "NA".
// componentFileName stays empty.
bool parseCapabilityLine(const QByteArray &line, const QString &sourceText,
                         const QString &sourceMarker, SCapability &capability);

// The capabilities of DEB relation fields as dpkg-deb -f prints them: either
// one field's value, or "Field: value" lines for several fields; indented
// lines continue the field before them. Entries are split at "," and at "|"
// (each alternative is a capability of its own); architecture ("[...]") and
// build-profile ("<...>") restrictions are dropped. "name (op version)"
// gives the operator >= GTE, <= LTE, >> GT, << LT, = EQ (the old forms > and
// < mean >= and <=); a bare name gives version "*" and "NA". Every entry is
// of type "package"; empty entries give nothing.
QList<SCapability> parseDebRelationFields(const QByteArray &text);

#endif
