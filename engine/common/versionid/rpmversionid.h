#ifndef FWR_ENGINE_COMMON_VERSIONID_RPMVERSIONID_H
#define FWR_ENGINE_COMMON_VERSIONID_RPMVERSIONID_H

#include "engine/common/versionid/versionid.h"

// One segment of an RPM version: the leading decimal digits and what follows.
struct SRPMVersionSegment
{
    int number = 0;
    QString text;

    // Reads one field: empty leaves the segment as it is; otherwise the field
    // must begin with digits that fit in 32 bits.
    bool parse(const QString &field);
    // Smaller number first; then the shorter text; then the texts by code.
    int compare(const SRPMVersionSegment &other) const;
};

// An RPM version text cut into segments.
struct SRPMVersionInfo
{
    SRPMVersionSegment first;
    SRPMVersionSegment second;
    SRPMVersionSegment third;
    SRPMVersionSegment fourth;   // fourth to last field; absent: {-1, ""}
    SRPMVersionSegment release;  // after the first "-"; absent: {0, ""}
    SRPMVersionSegment osNumber1;
    SRPMVersionSegment osNumber2;
    QString osName;              // letters that open the OS tag ("el" of el6uek2)

    bool parse(QString text);
    bool hasFourth() const { return fourth.number != -1 || !fourth.text.isEmpty(); }
    bool hasRelease() const { return release.number != 0 || !release.text.isEmpty(); }
};

// Versions of RPM packages ("1.2.3.4-5.6.7.8", "1.3b.99z-rhel4"). Texts that do
// not fit the scheme ("1", "9b", "-2.3") are kept whole.
class CRPMVersionID : public CVersionID
{
public:
    explicit CRPMVersionID(QString version);
    ~CRPMVersionID() override;

    QString className() const override;
    CVersionID *clone() const override;
    // Cut versions order segment by segment; the fourth segment, the release
    // and the OS tag only count while both sides have them (a side without one
    // matches the other from there on). Texts that were not cut order as plain
    // text among themselves; against cut ones they order by their leading
    // number and before cut versions with that same number. Texts with "*"
    // match everything. withRevision is not used.
    int compare(const CVersionID *other, bool withRevision) const override;

    int isParsed() const { return m_parsed; }
    // The segments, or null (text with "*", or not cut).
    const SRPMVersionInfo *info() const { return mp_info; }

    // Prints the comparison of every pair of a fixed set of versions to
    // standard output; runs once per process. Returns true.
    static bool selfTest();

private:
    CRPMVersionID(const CRPMVersionID &) = delete;

    int m_parsed = 0;
    SRPMVersionInfo *mp_info = nullptr;
};

#endif
