/*
 * Merges new parameter values into a stored parameter document. The new values are first read into
 * a hash by name, then the stored parameters are walked and those with a match get the new text,
 * except encrypted ones. Both sides build their names with the same helper, which is what makes
 * them match. Nothing is shared between calls.
 */
#include "engine/common/componentconfiginfo/componentconfiginfo.h"

#include "common/hintent/hintent.h"

namespace {

bool isEncrypted(const CHIntent &output)
{
    bool ok = false;
    return output.getString(QStringLiteral("encrypt__attr"), &ok)
               .compare(QLatin1String("1"), Qt::CaseInsensitive)
           == 0;
}

// Used for the new values and the stored parameters alike, so " Port " in one finds "PORT" in the
// other. A change here applies to both sides.
QString parameterKey(const CHIntent &parameter)
{
    bool ok = false;
    return parameter.getString(QStringLiteral("name__attr"), &ok).trimmed().toUpper();
}

} // namespace

bool CComponentConfigInfo::getParamValueHash(const QString &newValues,
                                             QHash<QString, QString> &values)
{
    const HSharedPtr document = CHIntent::fromJson(newValues);
    if (!document)
        return false;
    // Emptied only after the text was read, so a failed call leaves the caller's hash alone.
    values.clear();
    document->convertToList(QStringLiteral("param"));
    bool ok = false;
    for (const HSharedPtr &entry : document->getHIntentList(QStringLiteral("param"), &ok)) {
        if (!entry)
            continue;
        const QString key = parameterKey(*entry);
        // For "port" with 1 followed by "PORT" with 2, the hash keeps 1.
        if (!values.contains(key))
            values.insert(key, entry->getString(QStringLiteral("value__attr"), &ok));
    }
    return !values.isEmpty();
}

bool CComponentConfigInfo::updateParameterValues(const QString &newValues, const QString &stored,
                                                 QString &output)
{
    QHash<QString, QString> values;
    if (!getParamValueHash(newValues, values))
        return false;
    const HSharedPtr document = CHIntent::fromJson(stored);
    if (!document)
        return false;

    document->convertToList(QStringLiteral("parameter"));
    bool changed = false;
    bool ok = false;
    for (const HSharedPtr &parameter :
         document->getHIntentList(QStringLiteral("parameter"), &ok)) {
        if (!parameter)
            continue;
        const auto value = values.constFind(parameterKey(*parameter));
        if (value == values.constEnd())
            continue;
        const HSharedPtr out = parameter->getHSharedPtr(QStringLiteral("output"), &ok);
        // An encrypted parameter is passed over even when a new value was sent for it, and does
        // not count as a change.
        if (!out || isEncrypted(*out))
            continue;
        if (out->setString(QStringLiteral("value__attr"), value.value()))
            changed = true;
    }
    // Written back whole; empty texts stay, so no member of the stored
    // document is lost by the rewrite.
    output = document->toJson(CHIntent::JsonEmptyTexts::Keep);
    // output has been replaced by now even when no value was set, so false does not mean that it
    // is untouched.
    return !output.isEmpty() && changed;
}
