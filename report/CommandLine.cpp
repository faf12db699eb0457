#include "report/CommandLine.h"

#include "profile/Profile.h"
#include "profile/ProfileText.h"
#include "report/Exports.h"
#include "report/OutputFile.h"
#include "report/ProfileTexts.h"
#include "report/RecordFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Whether the whole text reached the stream.
bool Print(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    const bool whole = std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream)
                       == static_cast<std::size_t>(bytes.size());
    return std::fflush(stream) == 0 && whole;
}

// The reason a write to standard output failed, with the system's own text.
QString StandardOutputError()
{
    return QStringLiteral("Не удалось записать в стандартный вывод (%1)").arg(QString::fromLocal8Bit(std::strerror(errno)));
}

// Tells each refused record, each file read that a run which ended in the
// middle of its work left (named as recoverable: it counts as read), and each
// journal beside a record that could not be read, on standard error; true
// when a record was refused.
bool TellRefusals(const std::vector<TLoadedRecord> &records)
{
    bool refused = false;
    for (const TLoadedRecord &record : records) {
        if (!record.Ok()) {
            PrintReportError(record.Refusal);
            refused = true;
            continue;
        }
        if (record.Recoverable())
            PrintReportError(QDir::toNativeSeparators(record.Path) + QStringLiteral(": ") + RecoverableState(record));
        if (!record.JournalRefusal.isEmpty())
            PrintReportError(NoAnswerTimesText(record.JournalRefusal));
    }
    return refused;
}

const TJournalFile *JournalOf(const TLoadedRecord &record)
{
    return record.Journal ? &*record.Journal : nullptr;
}

int RunText(const std::vector<TLoadedRecord> &records, const TVerdictThresholds &thresholds)
{
    const bool refused = TellRefusals(records);
    bool written = true;
    bool first = true;
    for (const TLoadedRecord &record : records) {
        if (!record.Ok())
            continue;
        if (!first)
            written = std::fputc('\n', stdout) != EOF && written;
        first = false;
        const std::string text = TextSummary(*record.Examination, JournalOf(record), thresholds);
        written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && written;
    }
    // A full disk or a closed stream shows at the latest when the buffer goes out.
    written = std::fflush(stdout) == 0 && written;
    if (!written) {
        PrintReportError(StandardOutputError());
        return ExitRefused;
    }
    return refused ? ExitRefused : ExitOk;
}

int RunExport(const TReportOptions &options, const std::vector<TLoadedRecord> &records)
{
    const TExport &what = *options.Export;
    if (what.OneExamination && (records.size() != 1 || QFileInfo(options.Paths.first()).isDir())) {
        PrintReportError(QStringLiteral("для %1 нужен один файл обследования, а не папка").arg(QLatin1String(what.Option)));
        return ExitUsage;
    }
    const bool refused = TellRefusals(records);
    if (what.OneExamination && refused)
        return ExitRefused;

    TExportSource source;
    source.Separator = options.Separator;
    source.Thresholds = options.Thresholds;
    std::optional<TProfile> profile;
    for (const TLoadedRecord &record : records) {
        source.Inputs << record.Path;
        if (record.Ok())
            source.Examinations.push_back(*record.Examination);
    }
    if (what.OneExamination) {
        const TLoadedRecord &record = records.front();
        // A part 1 without all its answers has no profile: the writer says why.
        if (record.Examination->PartOneWhole()) {
            profile = BuildProfile(*record.Examination, JournalOf(record));
            source.Profile = &*profile;
        }
        source.Examination = &*record.Examination;
    }
    QString error;
    if (!what.Write(options.Out, source, error)) {
        PrintReportError(error);
        return ExitRefused;
    }
    return refused ? ExitRefused : ExitOk;
}

} // namespace

void PrintReportError(const QString &message)
{
    Print(stderr, QStringLiteral("torvel12-report: ") + message + QLatin1Char('\n'));
}

int RunReportCommand(const TReportOptions &options)
{
    switch (options.Command) {
    case TReportCommand::Help:
    case TReportCommand::Version: {
        const QString text = options.Command == TReportCommand::Help
                                 ? ReportUsage()
                                 : QStringLiteral("torvel12-report %1\n").arg(QCoreApplication::applicationVersion());
        if (Print(stdout, text))
            return ExitOk;
        PrintReportError(StandardOutputError());
        return ExitRefused;
    }
    case TReportCommand::Window:
        return ExitUsage; // the entry opens the window itself
    default:
        break;
    }

    const std::vector<TLoadedRecord> records = LoadRecords(options.Paths);
    if (!options.Out.isEmpty()) {
        QStringList inputs;
        for (const TLoadedRecord &record : records)
            inputs << record.Path;
        if (NamesAnInput(options.Out, inputs)) {
            PrintReportError(KeptRecordText(options.Out));
            return ExitUsage;
        }
        const QString refusal = OutputRefusal(options.Out);
        if (!refusal.isEmpty()) {
            PrintReportError(refusal);
            return ExitUsage;
        }
    }
    return options.Command == TReportCommand::Text ? RunText(records, options.Thresholds) : RunExport(options, records);
}
