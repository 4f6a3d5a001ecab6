// The record path of the RPM repository-metadata worker (a location that is
// not "remote_only") over the generated 100,000-package primary.xml: every
// record is read, parsed and tested against the component list; a listed
// record writes its capability rows, its disk space and, for software, its
// reboot details. The argument is the share of listed packages: every Nth
// package is in the component list with a stored software component (0:
// none listed). Memory must stay bounded by one record: the peak resident
// size is reported before and after the run.
//
// The database lies in a temporary folder under QDir::tempPath() (TMPDIR).

#include <benchmark/benchmark.h>

#include <QElapsedTimer>

#include <memory>

#include "bench_support.h"
#include "common/hintent/hintent.h"
#include "engine/baseline/rpmmetaprocessing/rpmmetaprocessing.h"
#include "primaryxml.h"

namespace {

bool storeSoftwareComponent(const QString &fileName)
{
    std::unique_ptr<CHIntent> component(CHIntent::createObject(QStringLiteral("CComponent"), false));
    component->setString(QStringLiteral("component_file_name"), fileName);
    component->setString(QStringLiteral("component_id"), fileName.left(fileName.lastIndexOf('.')));
    bool ok = false;
    const HSharedPtr product = component->getHSharedPtr(QStringLiteral("component_product_info"), &ok);
    if (product)
        product->setString(QStringLiteral("product_typeInString"), QStringLiteral("Software"));
    return component->save() > 0;
}

bool storeBaselineRow()
{
    std::unique_ptr<CHIntent> row(CHIntent::createObject(QStringLiteral("CBaseLineData"), false));
    row->setString(QStringLiteral("bundle_id"), QStringLiteral("BL1"));
    row->setString(QStringLiteral("location_id"), QStringLiteral("LOC1"));
    row->setString(QStringLiteral("status"), QStringLiteral("inventory_in_progress"));
    return row->save() > 0;
}

void BM_RecordPath(benchmark::State &state)
{
    const QString path = benchprimary::primaryXml();
    if (path.isEmpty()) {
        state.SkipWithError("cannot write the generated primary.xml");
        return;
    }
    const int every = int(state.range(0));
    const double rssBefore = benchprimary::peakRssMiB();
    double seconds = 0;
    qint64 listed = 0;
    qint64 rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        benchsupport::SDatabase db;
        SBaseLineParams params;
        params.baselineId = QStringLiteral("BL1");
        params.locationId = QStringLiteral("LOC1");
        params.locationType = QStringLiteral("HTTP");
        listed = 0;
        for (int i = 0; every > 0 && i < benchprimary::kPackages; i += every) {
            const QString name = QString::fromLatin1(benchprimary::packageFileName(i));
            params.componentList.append(name);
            if (!storeSoftwareComponent(name))
                state.SkipWithError("cannot store a component");
            ++listed;
        }
        if (!storeBaselineRow())
            state.SkipWithError("cannot store the baseline row");
        CRpmMetaProcessing worker(params, path, QString(), nullptr);
        worker.setProcessRPMComponents();
        state.ResumeTiming();

        QElapsedTimer timer;
        timer.start();
        worker.populateRpmInformation();
        seconds = timer.nsecsElapsed() / 1e9;

        state.PauseTiming();
        rows = CHIntent::count(QStringLiteral("CRPMProvides")) +
               CHIntent::count(QStringLiteral("CRPMPrereq"));
        state.ResumeTiming();
    }
    state.counters["records"] = benchprimary::kPackages;
    state.counters["listed_records"] = double(listed);
    state.counters["capability_rows"] = double(rows);
    state.counters["us_per_record"] = seconds * 1e6 / benchprimary::kPackages;
    if (listed > 0)
        state.counters["us_per_listed_record"] = seconds * 1e6 / double(listed);
    state.counters["peak_rss_before_MiB"] = rssBefore;
    state.counters["peak_rss_after_MiB"] = benchprimary::peakRssMiB();
}

} // namespace

// None listed, and 1 in 100 (1,000 packages). Each row of a listed record is
// its own transaction, so on a disk the commits' syncs dominate that case.
BENCHMARK(BM_RecordPath)->Arg(0)->Arg(100)->Unit(benchmark::kSecond)->Iterations(1);

BENCHMARK_MAIN();
