// The batch package workers and the linking over a baseline of real
// packages: up to 1,000 RPMs built with rpmbuild (one spec, one subpackage
// each) and up to 200 DEBs built with dpkg-deb, read with the real tools.
// Each package provides cap<i> and a library and requires dep<i>, /bin/sh
// and a PCI alias.
//
// The packages are built once and cached beside the executable
// (bench-cache/packages-v1); every run works on a fresh database in a
// temporary folder under QDir::tempPath() (TMPDIR). Counters: rows written,
// milliseconds per package, and for the linking the rows attached.

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

#include "common/hintent/dbconnectionpool.h"
#include "common/hintent/hintent.h"
#include "engine/baseline/baselineobjectprocessorutil/baselineobjectprocessorutil.h"
#include "engine/baseline/debprocessing/debprocessing.h"
#include "engine/baseline/rpmprocessing/rpmprocessing.h"

namespace {

// Packages are numbered from 0 to this count less one, so it is also the largest argument a
// benchmark over RPMs may ask for. The file name of the last number serves as the mark of a filled
// cache.
constexpr int kRpms = 1000;
constexpr int kDebs = 200;

// The link /proc/self/exe resolves to the running executable, so the path doesn't depend on the
// current folder and needs no QCoreApplication, which BENCHMARK_MAIN doesn't create. Cached files
// are reused as they are: a change to the spec or control text below needs a new folder name here
// to take effect.
QString cacheDir()
{
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath() +
           QStringLiteral("/bench-cache/packages-v1");
}

// Runs a program to its end and is true only for a normal exit with code 0. A program that cannot
// start, or is still running after 15 minutes, gives false as well. The explicit limit replaces
// QProcess's default of 30 seconds, which a build of the whole set could exceed.
bool run(const QString &program, const QStringList &args, const QString &workDir = QString())
{
    QProcess p;
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    p.start(program, args);
    return p.waitForFinished(15 * 60 * 1000) && p.exitStatus() == QProcess::NormalExit &&
           p.exitCode() == 0;
}

// Creates the parent folders first. The result of mkpath isn't tested because open() fails anyway
// when the folder is missing.
bool writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

// Must equal the name rpmbuild gives a subpackage, name-version-release.arch: package 7 is
// bp7-1-1.noarch.rpm. Version and release come from the spec's header.
QString rpmName(int i) { return QStringLiteral("bp%1-1-1.noarch.rpm").arg(i); }
// Must match the suffix that the build script in ensurePackages() appends to the tree's name: the
// tree bd7 becomes bd7_1_all.deb.
QString debName(int i) { return QStringLiteral("bd%1_1_all.deb").arg(i); }

// Builds what the cache lacks; false when a tool fails.
bool ensurePackages()
{
    const QString dir = cacheDir();
    const QString rpms = dir + QStringLiteral("/rpms");
    // Only the last package is looked for. The renames below run in ascending order, so a run
    // interrupted among them leaves the last name absent and the set is built again.
    if (!QFile::exists(rpms + QLatin1Char('/') + rpmName(kRpms - 1))) {
        QByteArray spec = "Name: bpset\nVersion: 1\nRelease: 1\nSummary: b\nLicense: MIT\n"
                          "BuildArch: noarch\n%description\nb\n";
        for (int i = 0; i < kRpms; ++i) {
            const QByteArray n = QByteArray::number(i);
            // For i = 10 this gives cap10 = 10, dep10 >= 1.10 and the device part d0000000A, the
            // number being four upper-case hex digits. The %files section is empty but required:
            // rpmbuild writes no package without one, which is also why the main package bpset
            // yields no file.
            spec += "%package -n bp" + n + "\nSummary: b\nProvides: cap" + n + " = " + n +
                    "\nProvides: libcap" + n + ".so.1()(64bit)\nRequires: dep" + n + " >= 1." + n +
                    "\nRequires: /bin/sh\nRequires: modalias(pci:v00008086d0000" +
                    QByteArray::number(i, 16).rightJustified(4, '0').toUpper() +
                    "sv*sd*bc*sc*i*)\n%description -n bp" + n + "\nb\n%files -n bp" + n + "\n";
        }
        const QString top = dir + QStringLiteral("/rpmbuild");
        if (!writeFile(top + QStringLiteral("/set.spec"), spec) ||
            !run(QStringLiteral("rpmbuild"),
                 {QStringLiteral("--quiet"), QStringLiteral("--define"),
                  QStringLiteral("_topdir ") + top, QStringLiteral("-bb"),
                  top + QStringLiteral("/set.spec")}))
            return false;
        // The target folder must exist before the renames, and the build tree may go only after
        // them, since it holds the built files.
        QDir().mkpath(rpms);
        for (int i = 0; i < kRpms; ++i)
            QFile::rename(top + QStringLiteral("/RPMS/noarch/") + rpmName(i),
                          rpms + QLatin1Char('/') + rpmName(i));
        QDir(top).removeRecursively();
    }

    const QString debs = dir + QStringLiteral("/debs");
    if (!QFile::exists(debs + QLatin1Char('/') + debName(kDebs - 1))) {
        // One package tree per DEB, built four at a time.
        const QString roots = dir + QStringLiteral("/debroots");
        QStringList trees;
        for (int i = 0; i < kDebs; ++i) {
            const QByteArray n = QByteArray::number(i);
            const QString tree = roots + QStringLiteral("/bd%1").arg(i);
            // The fields cover several forms of a relation: with a version, as alternatives and,
            // for virt, without a version. Package 7 depends on dep7 (>= 1.7) and on alt7a or
            // alt7b (<< 3).
            if (!writeFile(tree + QStringLiteral("/DEBIAN/control"),
                           "Package: bd" + n + "\nVersion: 1\nArchitecture: all\n"
                           "Maintainer: B <b@example.invalid>\nDepends: dep" + n + " (>= 1." + n +
                           "), libc6 (>= 2.34), alt" + n + "a | alt" + n + "b (<< 3)\n"
                           "Provides: cap" + n + " (= " + n + "), virt" + n +
                           "\nDescription: b\n"))
                return false;
            trees << tree;
        }
        QDir().mkpath(debs);
        // Prints one tree per line, and xargs starts an inner sh for each. There the underscore
        // fills $0, the tree is $1 and the target folder $2. The pipeline's status is that of
        // xargs, which is non-zero when a build fails, so run() reports it.
        const QString script =
            QStringLiteral("printf '%s\\n' \"$@\" | xargs -P4 -I{} sh -c "
                           "'dpkg-deb --root-owner-group --build \"$1\" \"$2/$(basename \"$1\")_1_all.deb\" "
                           ">/dev/null' _ {} %1")
                .arg(debs);
        // The word after the script becomes $0 of the outer shell. Without it the first tree would
        // take that place and be missing from "$@".
        if (!run(QStringLiteral("sh"), QStringList{QStringLiteral("-c"), script, QStringLiteral("sh")} + trees))
            return false;
        QDir(roots).removeRecursively();
    }
    return QFile::exists(debs + QLatin1Char('/') + debName(kDebs - 1));
}

// A database with every table, the baseline's row listing the packages and,
// with components, a CComponent row for each package.
class Baseline
{
public:
    Baseline(bool rpm, int packages, bool components)
    {
        // The pool is reset before it is pointed at the new file, and the tables are created only
        // after that, so they land in this object's database.
        CDBConnectionPool::getInstance()->reset();
        CDBConnectionPool::getInstance()->setDatabase(dir.path() + QStringLiteral("/engine.db"));
        ok = CHIntent::createTables();
        params.baselineId = QStringLiteral("12");
        params.locationId = QStringLiteral("3");
        params.locationType = QStringLiteral("remote_only");
        params.bundleLocation = cacheDir() + (rpm ? QStringLiteral("/rpms") : QStringLiteral("/debs"));
        params.workingLocation = dir.path() + QStringLiteral("/work");
        ok = ok && QDir().mkpath(params.workingLocation);

        QStringList files;
        HIntentList rows;
        for (int i = 0; i < packages; ++i) {
            files << (rpm ? rpmName(i) : debName(i));
            HSharedPtr c(CHIntent::createObject(QStringLiteral("CComponent"), false));
            c->setString(QStringLiteral("component_file_name"), files.last());
            c->setString(QStringLiteral("component_id"), QStringLiteral("c%1").arg(i));
            rows << c;
        }
        HSharedPtr baseline(CHIntent::createObject(QStringLiteral("CBaseLineData"), false));
        baseline->setString(QStringLiteral("bundle_id"), params.baselineId);
        baseline->setString(QStringLiteral("location_id"), params.locationId);
        baseline->setStringList(QStringLiteral("comp_list"), files);
        // The baseline row is always needed, the component rows only for the linking. A failure in
        // an earlier step keeps ok false and skips the saves.
        ok = ok && CHIntent::saveRows({baseline}) && (!components || CHIntent::saveRows(rows));
    }
    // The body runs before the members are destroyed, so the pool is reset while the folder with
    // the database still exists.
    ~Baseline() { CDBConnectionPool::getInstance()->reset(); }

    QTemporaryDir dir;
    SBaseLineParams params;
    bool ok = false;
};

int rowCount(bool rpm)
{
    return CHIntent::count(rpm ? QStringLiteral("CRPMProvides") : QStringLiteral("CDEBProvides")) +
           CHIntent::count(rpm ? QStringLiteral("CRPMPrereq") : QStringLiteral("CDEBPrereq"));
}

// One worker run over n packages; the worker runs on this thread.
void worker(benchmark::State &state, bool rpm)
{
    const int n = static_cast<int>(state.range(0));
    if (!ensurePackages()) {
        state.SkipWithError("could not build the packages");
        return;
    }
    int rows = 0;
    bool done = false;
    qint64 ms = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Held by pointer so that the teardown can be placed in the untimed part below, rather
        // than at the end of the scope.
        auto baseline = std::make_unique<Baseline>(rpm, n, false);
        if (!baseline->ok) {
            state.SkipWithError("could not set the database up");
            return;
        }
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        if (rpm) {
            CRpmProcessing w(baseline->params, QString());
            // Connected before the run, as the signal would otherwise be missed. Without a
            // receiver object the lambda is called directly where the signal is emitted.
            QObject::connect(&w, &CRpmProcessing::RPM_Processing_done, [&] { done = true; });
            w.processRpms();
        } else {
            CDebProcessing w(baseline->params, QString());
            QObject::connect(&w, &CDebProcessing::DEB_Processing_done, [&] { done = true; });
            w.processDebs();
        }
        // The worker's scope has ended here, so its destruction counts too.
        ms += timer.elapsed();
        state.PauseTiming();
        // Counted before the baseline goes, because the rows live in its database.
        rows = rowCount(rpm);
        baseline.reset();
        state.ResumeTiming();
    }
    if (!done)
        state.SkipWithError("the worker did not report done");
    state.counters["rows"] = rows;
    // The time is summed over the iterations, hence the division by both: 500 ms for 250 packages
    // in one iteration gives 2.
    state.counters["ms_per_package"] =
        static_cast<double>(ms) / (n * static_cast<double>(state.iterations()));
}

void BM_RpmWorker(benchmark::State &state) { worker(state, true); }
void BM_DebWorker(benchmark::State &state) { worker(state, false); }

// The linking after a worker run over n packages with their components; the
// worker's part is untimed.
void linking(benchmark::State &state, bool rpm)
{
    const int n = static_cast<int>(state.range(0));
    if (!ensurePackages()) {
        state.SkipWithError("could not build the packages");
        return;
    }
    int attached = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto baseline = std::make_unique<Baseline>(rpm, n, true);
        if (baseline->ok) {
            if (rpm)
                CRpmProcessing(baseline->params, QString()).processRpms();
            else
                CDebProcessing(baseline->params, QString()).processDebs();
        }
        // Without rows the linking would have nothing to work on and its time would mean nothing,
        // so the benchmark stops.
        if (!baseline->ok || rowCount(rpm) == 0) {
            state.SkipWithError("could not set the rows up");
            return;
        }
        CBaseLineObjectProcessorUtil util(baseline->params);
        state.ResumeTiming();
        if (rpm)
            util.linkRPMCompWithDeviceTable();
        else
            util.linkDEBCompWithDeviceTable();
        state.PauseTiming();
        bool ok = false;
        attached = 0;
        // An attachable_id of -1 marks a row as not attached: 10 rows of which 4 hold -1 count as
        // 6. Summing the tables of both formats is harmless, since the database is fresh and only
        // one format's worker has run.
        for (const char *table : {"CRPMProvides", "CRPMPrereq", "CDEBProvides", "CDEBPrereq"})
            attached += CHIntent::count(QLatin1String(table)) -
                        CHIntent::findBy(QLatin1String(table), &ok, QStringLiteral("attachable_id"),
                                         QStringLiteral("-1"))
                            .size();
        baseline.reset();
        state.ResumeTiming();
    }
    state.counters["attached"] = attached;
}

void BM_LinkRpm(benchmark::State &state) { linking(state, true); }
void BM_LinkDeb(benchmark::State &state) { linking(state, false); }

// The arguments must not exceed kRpms, as no further packages are built. Real time is reported
// because time spent in child processes doesn't appear in this process's CPU time.
BENCHMARK(BM_RpmWorker)->Arg(250)->Arg(kRpms)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DebWorker)->Arg(50)->Arg(kDebs)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LinkRpm)->Arg(250)->Arg(kRpms)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LinkDeb)->Arg(50)->Arg(kDebs)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
