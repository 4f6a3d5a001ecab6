#ifndef FWR_ENGINE_COMMON_VERSIONID_MAJORMINORVERSIONID_H
#define FWR_ENGINE_COMMON_VERSIONID_MAJORMINORVERSIONID_H

#include "engine/common/versionid/versionid.h"

#include <QChar>

// Dotted versions: up to six numbers Major.Minor.SubMinor.Pass1.Pass2.Pass3,
// an optional one-character revision after a blank ("1.2.3 B"), a hexadecimal
// form ("0x1F") and a wildcard form (any text with "*"). The two leading fields
// may also be alphanumeric words, which then order as text.
class CMajorMinorVersionID : public CVersionID
{
public:
    explicit CMajorMinorVersionID(QString version);

    QString className() const override;
    CVersionID *clone() const override;
    // Major, (major and minor texts), Minor, SubMinor, Pass1..3, and with
    // withRevision the revision character. A version text with "*" on either
    // side matches: 0.
    int compare(const CVersionID *other, bool withRevision) const override;

    bool hasText() const { return m_bHasText; }
    QString majorText() const { return m_majorText; }
    QString minorText() const { return m_minorText; }
    int getMajor() const { return m_major; }
    int getMinor() const { return m_minor; }
    int getSubMinor() const { return m_subMinor; }
    int getPass1() const { return m_pass1; }
    int getPass2() const { return m_pass2; }
    int getPass3() const { return m_pass3; }
    QChar revision() const { return m_revision; }

protected:
    // Initial state only (numbers 0, texts empty, revision NUL); for the
    // subclasses that read the text by their own rules.
    CMajorMinorVersionID();
    CMajorMinorVersionID(const CMajorMinorVersionID &) = default;

    // The hexadecimal form: when text begins with "0x" (any case), reads it into
    // Major, sets the validity and the version text, and returns true.
    bool readHexForm(const QString &text);
    // The wildcard form: when text contains "*", keeps it as a valid version
    // text and returns true.
    bool readWildcardForm(const QString &text);

    // The readers below set *reason to the name given (or to their own reason)
    // when they fail; a number read that fails stores 0.

    // Reads fieldText as an integer into number.
    static bool readNumber(const QString &fieldText, int *number, const QString &name,
                           QString *reason);
    // Reads fieldText into number, or into word (setting the has-text flag)
    // when it is alphanumeric but not a number.
    bool readNumberOrWord(const QString &fieldText, int *number, QString *word,
                          const QString &name, QString *reason);
    // The first word of text: Major and Minor, numbers or words. *rest gets the
    // fields after Minor (empty when the Minor field is empty).
    bool readLeadingFields(const QString &text, QString *rest, QString *reason);
    // Pass2 and Pass3: fields 1 and 2 of passes cut at "."; empty ones are not
    // read.
    bool readLaterPasses(const QString &passes, QString *reason);
    // The revision: the second word of text; fails when longer than one
    // character.
    bool readRevision(const QString &text, QString *reason);
    // SubMinor of a field read by the switch rule: the number, or else the
    // letters as the minor text and the number before them (or before "(").
    void readLetteredSubMinor(const QString &fieldText);

    // True when this or the other version text is a wildcard for compare.
    bool eitherIsWildcard(const CVersionID *other) const;
    // The last keys of compare: Pass1..3, then with withRevision the revision.
    int comparePasses(const CMajorMinorVersionID *other, bool withRevision) const;

    bool m_bHasText = false;
    QString m_majorText;
    QString m_minorText;
    int m_major = 0;
    int m_minor = 0;
    int m_subMinor = 0;
    int m_pass1 = 0;
    int m_pass2 = 0;
    int m_pass3 = 0;
    QChar m_revision = QChar(0);

private:
    bool readDotted(const QString &text, QString *reason);
};

#endif
