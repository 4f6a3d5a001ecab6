#ifndef FWR_ENGINE_BASELINE_BASELINEOBJECTPROCESSORUTIL_BASELINEDEPLOYTIMEESTIMATE_H
#define FWR_ENGINE_BASELINE_BASELINEOBJECTPROCESSORUTIL_BASELINEDEPLOYTIMEESTIMATE_H

#include <QMultiMap>
#include <QString>
#include <QStringList>

// One row of the deploy-time table.
struct SDeployTimeEstimate
{
    int seconds = 0;        // estimated seconds
    QString name;           // software-key name, version-probe file or device name
    QString targetKind;     // "adapter", "port" or "device" (not used by the lookup)
    QString swKey;          // software-key expected path, e.g. "firmware:system"
    QString osKind;         // "windows", "linux", "VMware" or empty
    QString componentId;    // component id or empty
};

// Built-in estimates of how long deploying a component takes, by the kind
// of update (its software key). Built once by the processor utility and
// read-only afterwards.
class CBaselineDeployTimeEstimate
{
public:
    // Seconds given when the table decides nothing.
    static constexpr int kDefaultSeconds = 60;

    // The table's lines: "os kind,name,software key,component id,seconds,
    // target kind"; null-terminated.
    static const char *const pEstimateTimeData[];

    CBaselineDeployTimeEstimate();
    ~CBaselineDeployTimeEstimate();
    CBaselineDeployTimeEstimate(const CBaselineDeployTimeEstimate &) = delete;
    CBaselineDeployTimeEstimate &operator=(const CBaselineDeployTimeEstimate &) = delete;

    // Adds one line's six fields under its key: the name when it is not
    // empty, else the software key; a line with neither is dropped.
    void addEstimateRecord(const QStringList &fields);

    // Estimated seconds for one software key (name and expected path) of a
    // component of this operating-system kind and id; 60 when nothing fits.
    int getEstimatedDeployTime(const QString &name, const QString &swKey,
                               const QString &osKind, const QString &componentId) const;

    // Number of rows kept.
    int size() const { return m_estimates.size(); }

private:
    QMultiMap<QString, SDeployTimeEstimate *> m_estimates;   // owned
};

#endif
