#ifndef FWR_ENGINE_BASELINE_REXCEPTION_REXCEPTION_H
#define FWR_ENGINE_BASELINE_REXCEPTION_REXCEPTION_H

#include <QString>

// The exception of the package tool runners: a code (-1 when the thrower
// gives none), a message and the place where it was raised ("file:line"; a
// wrapping exception appends " ::" and the place of the one it wraps).
// Thrown by value, caught by reference. It must never leave a slot or the
// function a thread runs: every caller of a runner or scanner catches it.
class RException
{
public:
    RException(const QString &file, int line, const QString &message, int code);
    RException(const QString &file, int line, const QString &message);
    RException(const QString &file, int line, const RException &other);
    RException(const RException &other);
    RException &operator=(const RException &other);
    virtual ~RException();

    int getCode() const { return code; }
    QString getMessage() const { return message; }
    QString getLocation() const { return location; }
    // location + " [" + code + "] " + message
    QString toString() const;

    // The file name of a source path (what __FILE__ gives), without folders.
    static QString sourceName(const char *path);

private:
    int code = -1;
    QString message;
    QString location;
};

// Throws an RException raised at the place of the macro.
#define FWR_THROW_REXCEPTION(MESSAGE) \
    throw RException(RException::sourceName(__FILE__), __LINE__, (MESSAGE))

#endif
