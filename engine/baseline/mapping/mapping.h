#ifndef FWR_ENGINE_BASELINE_MAPPING_MAPPING_H
#define FWR_ENGINE_BASELINE_MAPPING_MAPPING_H

#include <QHash>
#include <QString>
#include <QStringList>

// Process-wide holder of the server mapping: which systems carry a firmware
// ID, and from which date each system is effective. Both maps are public;
// callers keep pointers to them and read them directly.
class CMapping
{
public:
    // The single instance, created (with empty maps) on first use. Not locked:
    // call it from one thread.
    static CMapping *getInstance();
    ~CMapping();

    // Reads "mapping.xml" in the "assets" folder of the application directory
    // into both maps, reporting through the main log. The maps are not
    // cleared first: a second reading appends the names again.
    void readMappingFile();

    // Adds one system entry of the mapping file: its name (trimmed here), its
    // firmware ID and its effective date. An entry without a name or without
    // a firmware ID is left out of both maps; one without a date is left out
    // of the date map only. A later date for the same name replaces the
    // earlier one.
    void addSystem(const QString &name, const QString &firmwareId, const QString &effectiveDate);

    // Firmware ID -> names of the systems that carry it, in file order.
    QHash<QString, QStringList> firmwareIdSystemMap;
    // System name -> effective date.
    QHash<QString, QString> systemEffectiveDateMap;

    static CMapping *mpProcessor;

    // Name of the mapping file in the "assets" folder of the application
    // directory.
    static const char *const kFileName;

private:
    CMapping() = default;
    CMapping(const CMapping &) = delete;
    CMapping &operator=(const CMapping &) = delete;
};

#endif
