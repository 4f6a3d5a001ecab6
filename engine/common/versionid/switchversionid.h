#ifndef FWR_ENGINE_COMMON_VERSIONID_SWITCHVERSIONID_H
#define FWR_ENGINE_COMMON_VERSIONID_SWITCHVERSIONID_H

#include "engine/common/versionid/majorminorversionid.h"

// Firmware versions of network switches: the dotted form with letters and
// parenthesised builds in the third field ("7.1.2a", "5.0.1(2b)") and a word
// allowed in the fourth ("8.3.1.R5"). Reports the parent's class name.
class CSwitchVersionID : public CMajorMinorVersionID
{
public:
    explicit CSwitchVersionID(QString version);

    QString className() const override;
    CVersionID *clone() const override;
    // (major texts), Major, Minor, SubMinor, (minor and switch texts),
    // Pass1..3, and with withRevision the revision. A version text with "*" on
    // either side matches: 0.
    int compare(const CVersionID *other, bool withRevision) const override;

    QString switchText() const { return m_switchText; }

protected:
    QString m_switchText;

    // The graphics-processor reading: the six numbers again from the cleaned
    // text, over what the switch reading left.
    void readCleaned(const QString &original, const QString &cleaned);

private:
    bool readSwitchDotted(const QString &text, QString *reason);
};

// Graphics-processor firmware: the switch reading for the text fields, then
// the numbers again with letters dropped and "-" and "_" read as dots.
class CGPUVersionID : public CSwitchVersionID
{
public:
    explicit CGPUVersionID(QString version);
    CVersionID *clone() const override;
};

// Graphics-processor firmware whose lettered fields are hexadecimal numbers.
class CGPUHEXADecimalVersionID : public CSwitchVersionID
{
public:
    explicit CGPUHEXADecimalVersionID(QString version);
    CVersionID *clone() const override;
};

#endif
