#ifndef FWR_ENGINE_COMMON_VERSIONID_DATEVERSIONID_H
#define FWR_ENGINE_COMMON_VERSIONID_DATEVERSIONID_H

#include "engine/common/versionid/majorminorversionid.h"

// A calendar date written year first ("2014/12/31", "2014.12.31"): Major holds
// the year, Minor the month, SubMinor the day. Valid only for a plausible date.
class CDateVersionID : public CMajorMinorVersionID
{
public:
    explicit CDateVersionID(QString version);

    QString className() const override;
    CVersionID *clone() const override;

protected:
    CDateVersionID(const CDateVersionID &) = default;
};

// A system ROM version: a ROM family (major.minor) and the ROM's release date,
// in the short form "2.10_05_21_2019" or the display form
// "ROM 2.10 - (05/21/2019)". Orders by family, then by date.
class CUefiSystemROMVersionID : public CMajorMinorVersionID
{
public:
    explicit CUefiSystemROMVersionID(QString version);

    QString className() const override;
    CVersionID *clone() const override;
    int compare(const CVersionID *other, bool withRevision) const override;

    // Puts a leading word before a version text that has none ("%1 %2"); once.
    void addLeadingText(QString word);
    bool hasLeadingText() const { return m_bLeadingText; }
    int familyMajor() const { return m_familyMajor; }
    int familyMinor() const { return m_familyMinor; }

protected:
    bool m_bLeadingText = false;
    int m_familyMajor = 0;
    int m_familyMinor = 0;

private:
    bool readRom(const QString &text, QString *reason);
};

#endif
