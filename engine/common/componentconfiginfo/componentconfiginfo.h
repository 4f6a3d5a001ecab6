#ifndef FWR_ENGINE_COMMON_COMPONENTCONFIGINFO_COMPONENTCONFIGINFO_H
#define FWR_ENGINE_COMMON_COMPONENTCONFIGINFO_COMPONENTCONFIGINFO_H

#include <QHash>
#include <QString>

// The configuration parameters of one component.
//
// The two statics read and rewrite parameter documents (the JSON text kept
// in CComponentConfigInfoTable.config_file_data) without building a model;
// the import of configuration values uses them.
class CComponentConfigInfo
{
public:
    // ---- new values merged into a stored document (componentconfiginfo_values.cpp)
    // The new values of a document {"param": one object or a list of objects
    // with name__attr and value__attr}: key the name trimmed and in upper
    // case, value the value as written; the first entry of a name wins.
    // False, with values untouched, for a text that does not read as a
    // document; otherwise values is emptied first and the result is whether
    // it holds anything.
    static bool getParamValueHash(const QString &newValues, QHash<QString, QString> &values);
    // Sets output.value__attr of every stored parameter whose trimmed,
    // upper-case name has a new value, unless the parameter is encrypted
    // (output.encrypt__attr "1", any case) or has no output. output receives
    // the whole stored document written again (empty texts kept); it is left
    // as it was when either text does not read. True when output is not
    // empty and at least one value was set.
    static bool updateParameterValues(const QString &newValues, const QString &stored,
                                      QString &output);
};

#endif
