#include "common/hintent/hintent.h"

// Weak stand-ins for the storing operations, so that the record type links on
// its own. The storing units (saving and deleting) provide the real
// definitions, which take precedence at link time; this file goes away once
// they are part of the build.

__attribute__((weak)) int CHIntent::save(int, const QString &)
{
    return 0;
}

__attribute__((weak)) int CHIntent::update(bool)
{
    return 0;
}

__attribute__((weak)) bool CHIntent::remove()
{
    return false;
}
