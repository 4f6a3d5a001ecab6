#ifndef FWR_ENGINE_BASELINE_PACKAGEBATCH_PACKAGEKIND_H
#define FWR_ENGINE_BASELINE_PACKAGEBATCH_PACKAGEKIND_H

#include <QByteArray>
#include <QString>

#include <functional>

// What the package readers check before a tool sees a file, and how the
// tools' messages about the links of a run folder are told back to the user.
namespace packagekind {

// Why the file's first bytes are not those of its kind (an RPM: the lead
// ED AB EE DB; a DEB: an ar archive whose first member is debian-binary);
// empty when they are, or when it is no regular file or cannot be opened
// (the tool then reports it).
QString mismatch(const QString &path, bool rpm);

// "Package <name> is not an RPM package (<why>)" or "... not a DEB package
// ...", filled in one pass.
QString refusal(const QString &fileName, bool rpm, const QString &why);

// The text with every name "./p<position><extension>" in it replaced, in one
// pass, by what pathOf gives for that position; a position for which it
// gives nothing is left as it is. A replacement is never looked at again, so
// a path that holds such a name stays as it is.
QByteArray withPackagePaths(const QByteArray &text, const QByteArray &extension,
                            const std::function<QString(int)> &pathOf);

} // namespace packagekind

#endif
