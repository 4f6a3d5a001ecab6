// Streaming a repository "primary.xml" of 100,000 packages through the record
// reader: the records alone, and the records parsed into record trees as the
// repository-metadata workers do. Memory must stay bounded by one record, so
// the peak resident size is reported before and after the reading.
//
// The file is the generated one of primaryxml.h.

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include "common/hintent/hintent.h"
#include "engine/baseline/xmlrecordreader/xmlrecordreader.h"
#include "primaryxml.h"

namespace {

void run(benchmark::State &state, bool parse)
{
    const QString path = benchprimary::primaryXml();
    if (path.isEmpty()) {
        state.SkipWithError("cannot write the generated primary.xml");
        return;
    }
    const double rssBefore = benchprimary::peakRssMiB();
    qint64 records = 0;
    qint64 parsed = 0;
    qint64 longest = 0;
    for (auto _ : state) {
        CXmlRecordReader reader(path);
        reader.m_recordTag = QStringLiteral("package");
        reader.m_rootTag = QStringLiteral("metadata");
        records = parsed = 0;
        while (!reader.isAtEnd()) {
            const QString record = reader.readNextRecord();
            if (record.isEmpty())
                continue;
            ++records;
            longest = std::max<qint64>(longest, record.size());
            if (parse && reader.parseRecord(record))
                ++parsed;
        }
    }
    state.counters["records"] = double(records);
    state.counters["parsed"] = double(parsed);
    state.counters["longest_record_chars"] = double(longest);
    state.counters["file_MiB"] = double(QFile(path).size()) / (1024.0 * 1024.0);
    state.counters["peak_rss_before_MiB"] = rssBefore;
    state.counters["peak_rss_after_MiB"] = benchprimary::peakRssMiB();
}

void BM_ReadRecords(benchmark::State &state) { run(state, false); }
void BM_ReadAndParseRecords(benchmark::State &state) { run(state, true); }

} // namespace

BENCHMARK(BM_ReadRecords)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadAndParseRecords)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
