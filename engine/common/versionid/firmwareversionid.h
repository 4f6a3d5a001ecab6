#ifndef FWR_ENGINE_COMMON_VERSIONID_FIRMWAREVERSIONID_H
#define FWR_ENGINE_COMMON_VERSIONID_FIRMWAREVERSIONID_H

#include "engine/common/versionid/versionid.h"

#include <QList>

#include <memory>

class CMajorMinorVersionID;

// Programmable-logic firmware: six bytes written as hexadecimal text
// ("0x01.02.03.04.05.06"). Bytes 4 to 6 take part only while both sides have
// them non-zero.
class XPLDVersionID : public CVersionID
{
public:
    explicit XPLDVersionID(QString version);
    // From byte values; fewer than six give all zeros and an invalid object.
    explicit XPLDVersionID(const QList<quint8> &bytes);

    QString className() const override;
    // A copy, so that an object built from bytes clones to the same bytes.
    CVersionID *clone() const override;
    int compare(const CVersionID *other, bool withRevision) const override;

    quint8 formCode() const { return m_formCode; }
    // Byte 1 to 6; 0 outside.
    quint8 byte(int n) const { return n >= 1 && n <= 6 ? m_bytes[n - 1] : 0; }

private:
    XPLDVersionID(const XPLDVersionID &) = default;

    quint8 m_bytes[6] = {0, 0, 0, 0, 0, 0};
    quint8 m_formCode = 0;
};

// Firmware versions that hold a dotted version read from their text after
// their own clean-up. The dotted versions decide (a wildcard on either side
// matches), then the letter suffixes: an empty one first, else by code. A
// class without a suffix keeps it empty.
class CDottedFirmwareVersionID : public CVersionID
{
public:
    ~CDottedFirmwareVersionID() override;
    int compare(const CVersionID *other, bool withRevision) const override;

    const CMajorMinorVersionID *dotted() const { return mp_version.get(); }

protected:
    CDottedFirmwareVersionID();

    // Keeps version as the version text and reads dottedText as the dotted
    // version, whose validity becomes this object's.
    void readDotted(const QString &version, const QString &dottedText);

    QString m_suffix;

private:
    std::unique_ptr<CMajorMinorVersionID> mp_version;
};

// Management-processor firmware: a dotted version with an optional letter at
// the end ("2.10 (B)" reads as 2.10 with the suffix "b").
class CVEXAVersionID : public CDottedFirmwareVersionID
{
public:
    explicit CVEXAVersionID(QString version);
    QString className() const override;
    CVersionID *clone() const override;

    QString suffix() const { return m_suffix; }
};

// Fibre Channel host bus adapter firmware: a dotted version in which "-"
// counts as ".".
class CFCHBAVersionID : public CDottedFirmwareVersionID
{
public:
    explicit CFCHBAVersionID(QString version);
    QString className() const override;
    CVersionID *clone() const override;
};

// Blade interconnect firmware: a dotted version with an optional letter at the
// end, kept as written ("4.45A").
class CLKVVersionID : public CDottedFirmwareVersionID
{
public:
    explicit CLKVVersionID(QString version);
    QString className() const override;
    CVersionID *clone() const override;

    QString suffix() const { return m_suffix; }
};

// SCSI device firmware: plain text ordered character by character without
// its dots; a text not beginning with a digit counts as if it began with "0".
// An empty text matches every version.
class CSCSIVersionID : public CVersionID
{
public:
    explicit CSCSIVersionID(QString version);
    QString className() const override;
    CVersionID *clone() const override;
    int compare(const CVersionID *other, bool withRevision) const override;

private:
    QString m_compareText;
};

#endif
