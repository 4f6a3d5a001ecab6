#include "common/hintent/hintent.h"

// Weak stand-ins for the finders and deleters of the record layer, so that the
// baseline object links before those units are part of the build. Real
// definitions take precedence at link time; this file goes away with them.

__attribute__((weak)) HSharedPtr CHIntent::findOne(const QString &, bool *ok, const QString &,
                                                   const QString &)
{
    if (ok)
        *ok = false;
    return HSharedPtr();
}

__attribute__((weak)) HSharedPtr CHIntent::findOne(const QString &, bool *ok, const QStringList &,
                                                   const QStringList &)
{
    if (ok)
        *ok = false;
    return HSharedPtr();
}

__attribute__((weak)) HIntentList CHIntent::findBy(const QString &, bool *ok, const QString &,
                                                   const QString &, int, int, const QString &, bool)
{
    if (ok)
        *ok = false;
    return HIntentList();
}

__attribute__((weak)) HIntentList CHIntent::findIn(const QString &, bool *ok, const QString &,
                                                   const QStringList &, int, int, const QString &,
                                                   bool)
{
    if (ok)
        *ok = false;
    return HIntentList();
}

__attribute__((weak)) bool CHIntent::exists(const QString &, bool *ok, const QStringList &,
                                            const QStringList &)
{
    if (ok)
        *ok = false;
    return false;
}

__attribute__((weak)) bool CHIntent::deleteBy(const QString &, const QString &, const QString &)
{
    return false;
}

__attribute__((weak)) bool CHIntent::deleteBy(const QString &, const QStringList &,
                                              const QStringList &)
{
    return false;
}
