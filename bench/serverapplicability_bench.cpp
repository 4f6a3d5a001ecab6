// Recording which servers the components of a baseline apply to
// (CBaseLineObjectProcessorUtil::addServerTypeApplicability): N components,
// each applying to 8 of 64 servers, and every tenth to all servers; every
// component is recorded twice, as a run does for components it finds stored.
// The second benchmark is the same recording that searches the lists
// themselves for a component (QStringList::contains), for comparison.
//
// No logger is set up, so the notes for components of every server cost
// nothing here.

#include <benchmark/benchmark.h>

#include <QHash>
#include <QStringList>

#include "engine/baseline/baselineobjectprocessorutil/baselineobjectprocessorutil.h"

namespace {

constexpr int kServers = 64;
constexpr int kServersPerComponent = 8;

struct SInput
{
    QStringList components;
    QList<QStringList> servers;   // empty: applies to all servers
};

SInput makeInput(int count)
{
    SInput input;
    for (int i = 0; i < count; ++i) {
        input.components << QStringLiteral("cp%1.exe").arg(100000 + i);
        QStringList servers;
        if (i % 10 != 0) {
            for (int s = 0; s < kServersPerComponent; ++s)
                servers << QStringLiteral("Server %1").arg((i + s * 7) % kServers);
        }
        input.servers << servers;
    }
    return input;
}

void BM_AddServerTypeApplicability(benchmark::State &state)
{
    const SInput input = makeInput(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        CBaseLineObjectProcessorUtil util;
        for (int pass = 0; pass < 2; ++pass)
            for (int i = 0; i < input.components.size(); ++i)
                util.addServerTypeApplicability(input.components.at(i), input.servers.at(i));
        benchmark::DoNotOptimize(util.m_platformIndependentCompList.size());
    }
    state.SetComplexityN(state.range(0));
}

void BM_ListSearchRecording(benchmark::State &state)
{
    const SInput input = makeInput(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        QHash<QString, QStringList> perServer;
        QStringList forAll;
        for (int pass = 0; pass < 2; ++pass) {
            for (int i = 0; i < input.components.size(); ++i) {
                const QString &c = input.components.at(i);
                if (input.servers.at(i).isEmpty()) {
                    if (!forAll.contains(c))
                        forAll << c;
                    continue;
                }
                for (const QString &server : input.servers.at(i)) {
                    QStringList &list = perServer[server];
                    if (!list.contains(c))
                        list << c;
                }
            }
        }
        benchmark::DoNotOptimize(forAll.size());
    }
    state.SetComplexityN(state.range(0));
}

} // namespace

BENCHMARK(BM_AddServerTypeApplicability)->Arg(1000)->Arg(4000)->Arg(16000)
    ->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_ListSearchRecording)->Arg(1000)->Arg(4000)->Arg(16000)
    ->Unit(benchmark::kMillisecond)->Complexity();

BENCHMARK_MAIN();
