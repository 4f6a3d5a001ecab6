#ifndef FWR_ENGINE_COMMON_VERSIONID_VERSIONID_H
#define FWR_ENGINE_COMMON_VERSIONID_VERSIONID_H

#include <QList>
#include <QString>

// Base of the version-identifier classes. One class per version scheme turns a
// version text into an object that knows whether the text was well formed and
// that orders itself against another object of its class.
//
// Objects never fail to construct: an unreadable text gives an object whose
// validity flag is false.
class CVersionID
{
public:
    virtual ~CVersionID();

    // Name of the class as the factory knows it.
    virtual QString className() const = 0;
    // A new object of the same class built from this object's version text;
    // the caller owns it.
    virtual CVersionID *clone() const = 0;
    // Three-way comparison with an object of the same class: negative when this
    // orders before the other, 0 when equal, positive when after. Only the sign
    // carries meaning. withRevision asks the dotted classes to compare the
    // revision character as the last key; the others ignore it.
    //
    // Every class answers with a consistent order: compare(a, b) has the
    // opposite sign of compare(b, a), and no chain a < b < ... < a exists. An
    // object of another class is ordered by its version text.
    //
    // 0 means "matches", not "is the same version": a "*" or a segment that
    // only one side has matches anything, so a == b and b == c while a > c
    // (RPM "1.2.3.2-0a", "1.2.3-1", "1.2.3.1-9"; SCSI and XPLD texts alike).
    // This is no strict weak order: never hand it to std::sort, a sorted
    // container or anything else that needs one. To pick the newest of
    // several versions, use newest() (a scan, no sort).
    virtual int compare(const CVersionID *other, bool withRevision) const = 0;

    // The newest of the versions: one that no other version of the list
    // orders after (null ones are passed over; null for none). Of versions
    // that match each other the earliest in the list is kept.
    static const CVersionID *newest(const QList<const CVersionID *> &versions,
                                    bool withRevision);

    // Evaluates "this <op> other" for the operator texts EQ, NE, GT, GTE, GE,
    // LT, LTE and LE. A version text "*" on either side matches every operator;
    // a null other or an unknown operator gives false.
    bool compareWithOperator(const QString &op, const CVersionID *other,
                             bool withRevision) const;

    // Builds an object of the named class from a version text, or returns null
    // for a name outside the classes the factory builds. The caller owns it.
    static CVersionID *createVersionID(const QString &className, const QString &version);

    bool isValid() const { return m_bValid; }
    QString versionText() const { return m_version; }

protected:
    CVersionID() = default;
    CVersionID(const CVersionID &) = default;
    CVersionID &operator=(const CVersionID &) = delete;

    // Sign of the ordinal comparison of the two version texts; used when the
    // other object is of another class.
    int compareForeign(const CVersionID *other) const;
    // True when other is an object of exactly this object's class.
    bool sameClass(const CVersionID *other) const;

    bool m_bValid = false;
    QString m_version;
};

#endif
