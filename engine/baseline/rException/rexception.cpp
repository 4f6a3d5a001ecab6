/*
 * Carries a code, a message and a place; wrapping another exception keeps its code and message and
 * puts the new place in front.
 */
#include "engine/baseline/rException/rexception.h"

RException::RException(const QString &file, int line, const QString &message, int code)
    : code(code), message(message), location(file + QLatin1Char(':') + QString::number(line))
{
}

RException::RException(const QString &file, int line, const QString &message)
    : RException(file, line, message, -1)
{
}

// Wrapping an error from a.cpp:10 at b.cpp:20 gives the location "b.cpp:20 ::a.cpp:10", outermost
// place first.
RException::RException(const QString &file, int line, const RException &other)
    : code(other.code),
      message(other.message),
      location(file + QLatin1Char(':') + QString::number(line) + QStringLiteral(" ::")
               + other.location)
{
}

RException::RException(const RException &other) = default;
RException &RException::operator=(const RException &other) = default;
RException::~RException() = default;

QString RException::toString() const
{
    return location + QStringLiteral(" [") + QString::number(code) + QStringLiteral("] ") + message;
}

QString RException::sourceName(const char *path)
{
    const QString text = QString::fromUtf8(path);
    // Without a slash lastIndexOf gives -1, so mid(0) returns the whole text.
    return text.mid(text.lastIndexOf(QLatin1Char('/')) + 1);
}
