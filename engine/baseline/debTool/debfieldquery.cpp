/*
 * Gets a package's control member from dpkg-deb as a tar stream, picks the control file out of it
 * in memory and prints the wanted relation fields. One pass in run() does the work: chunks go
 * through a sink into the tar reader, the reader's content into CDebControlFile, and the printed
 * form into m_output. The outcome and texts stay in members, from which errorText() builds its
 * message, so it is of use only after run().
 */
#include "engine/baseline/debTool/debfieldquery.h"

#include "engine/baseline/baselineobjectprocessor/tarmemberwriter.h"
#include "engine/baseline/rpmTool/packagetoolcommand.h"
#include "engine/global/global.h"

CDebFieldQuery::CDebFieldQuery(const QString &package,
                               const QList<CDebControlFile::ERelation> &fields)
    : m_package(package), m_fields(fields)
{
}

QString CDebFieldQuery::command() const
{
    return packagetool::dpkgDeb() + QStringLiteral(" --ctrl-tarfile -- ")
           + CGlobal::shellQuote(m_package);
}

CDebFieldQuery::EOutcome CDebFieldQuery::run(const QString &folder, int timeoutMs)
{
    // Early returns below leave these empty, so a repeated run does not show the output or reason
    // of the one before.
    m_output.clear();
    m_reason.clear();
    m_toolError.clear();
    const qint64 limit = packagetool::queryFileLimit();
    CTarMemberWriter reader(QByteArrayLiteral("control"), limit, CTarMemberWriter::EveryEntry);
    // The whole stream is counted against the limit; once the reader knows
    // its outcome, the rest (the padding of the member) is only counted, so
    // that dpkg-deb ends by itself and its exit status is its own.
    qint64 streamed = 0;
    bool tooLarge = false;
    const auto sink = [&](const char *data, qint64 size) {
        // Counted before the check: with a limit of 100 and chunks of 60, the second makes 120 and
        // is not fed, while exactly 100 bytes pass.
        streamed += size;
        if (streamed > limit) {
            tooLarge = true;
            return false;
        }
        if (reader.outcome() == CTarMemberWriter::Reading)
            reader.feed(data, size);
        return true;
    };
    bool stopped = false;
    // The shell exports the thread bound and becomes dpkg-deb, so that a
    // stop reaches it and nothing stands between.
    const QString line = packagetool::dpkgDebThreadsVariable()
                         + QStringLiteral("; export DPKG_DEB_THREADS_MAX\nexec dpkg-deb --ctrl-tarfile -- ")
                         + CGlobal::shellQuote(m_package);
    m_finished = CGlobal::execCmdStreaming(CGlobal::withTempDir(folder, line), sink, m_exitCode,
                                           stopped, folder, timeoutMs, limit,
                                           CGlobal::kPackageToolMemoryLimit, &m_toolError);
    // Tested before the exit status, because a tool stopped by the sink could otherwise be taken
    // for ToolFailed.
    if (tooLarge)
        return m_outcome = ControlTooLarge;
    if (!m_finished || m_exitCode != 0)
        return m_outcome = ToolFailed;
    reader.finish();
    if (reader.outcome() == CTarMemberWriter::TooLarge || reader.largestFileSize() > limit)
        return m_outcome = ControlTooLarge;
    switch (reader.outcome()) {
    case CTarMemberWriter::Written:
        break;
    case CTarMemberWriter::NotFound:
        m_reason = QStringLiteral("its control archive holds no control file");
        return m_outcome = Refused;
    // TooLarge has returned above, so this takes every outcome but Written and NotFound.
    default:
        m_reason = QStringLiteral("its control archive cannot be read as tar reads it (%1)")
                       .arg(reader.reason());
        return m_outcome = Refused;
    }
    CDebControlFile control;
    if (!control.read(reader.content())) {
        m_reason = QStringLiteral("its control file is one dpkg-deb refuses: %1")
                       .arg(control.refusal());
        return m_outcome = Refused;
    }
    m_output = control.printed(m_fields);
    return m_outcome = Read;
}

QByteArray CDebFieldQuery::errorText() const
{
    QByteArray text = m_toolError;
    QString own;
    if (m_outcome == Refused)
        own = m_reason;
    else if (m_outcome == ControlTooLarge)
        own = QStringLiteral("its control member holds more than %1 bytes")
                  .arg(packagetool::queryFileLimit());
    // For Read and ToolFailed own is empty, and the tool's text is returned unchanged.
    if (!own.isEmpty()) {
        if (!text.isEmpty() && !text.endsWith('\n'))
            text += '\n';
        text += m_package.toUtf8() + ": " + own.toUtf8();
    }
    return text;
}
