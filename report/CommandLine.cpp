#include "report/CommandLine.h"

#include "report/CsvExport.h"
#include "report/OutputFile.h"
#include "report/RecordFolder.h"
#include "report/ReportPdf.h"
#include "profile/Profile.h"
#include "profile/ProfileText.h"
#include "profile/ReportExports.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

namespace {

void Print(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    std::fflush(stream);
}

// Reads the records and tells each refusal; `refused` comes back true when any was.
std::vector<TExamination> ReadAll(const std::vector<TLoadedRecord> &records, bool &refused)
{
    std::vector<TExamination> examinations;
    for (const TLoadedRecord &record : records) {
        if (!record.Ok()) {
            PrintReportError(record.Refusal);
            refused = true;
            continue;
        }
        if (!record.JournalRefusal.isEmpty())
            PrintReportError(QStringLiteral("время ответов не показано: ") + record.JournalRefusal);
        examinations.push_back(*record.Examination);
    }
    return examinations;
}

int Output(const QString &out, const QByteArray &bytes, bool refused)
{
    QString error;
    if (!WriteOutput(out, bytes, error)) {
        PrintReportError(error);
        return ExitRefused;
    }
    return refused ? ExitRefused : ExitOk;
}

int RunText(const std::vector<TLoadedRecord> &records)
{
    bool refused = false;
    bool first = true;
    for (const TLoadedRecord &record : records) {
        if (!record.Ok()) {
            PrintReportError(record.Refusal);
            refused = true;
            continue;
        }
        if (!first)
            Print(stdout, QStringLiteral("\n"));
        first = false;
        const std::string text = TextSummary(*record.Examination, record.Journal ? &*record.Journal : nullptr);
        std::fwrite(text.data(), 1, text.size(), stdout);
    }
    std::fflush(stdout);
    return refused ? ExitRefused : ExitOk;
}

int RunPdf(const TReportOptions &options, const std::vector<TLoadedRecord> &records)
{
    if (records.size() != 1 || QFileInfo(options.Paths.first()).isDir()) {
        PrintReportError(QStringLiteral("для --pdf нужен один файл обследования, а не папка"));
        return ExitUsage;
    }
    const TLoadedRecord &record = records.front();
    if (!record.Ok()) {
        PrintReportError(record.Refusal);
        return ExitRefused;
    }
    if (!record.JournalRefusal.isEmpty())
        PrintReportError(QStringLiteral("время ответов не показано: ") + record.JournalRefusal);
    const TProfile profile = BuildProfile(*record.Examination, record.Journal ? &*record.Journal : nullptr);
    return Output(options.Out, ReportPdf(*record.Examination, profile), false);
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
        Print(stdout, ReportUsage());
        return ExitOk;
    case TReportCommand::Version:
        Print(stdout, QStringLiteral("torvel12-report %1\n").arg(QCoreApplication::applicationVersion()));
        return ExitOk;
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
            PrintReportError(QStringLiteral("«%1» - один из читаемых файлов; он не будет перезаписан").arg(options.Out));
            return ExitUsage;
        }
    }

    if (options.Command == TReportCommand::Text)
        return RunText(records);
    if (options.Command == TReportCommand::Pdf)
        return RunPdf(options, records);

    bool refused = false;
    const std::vector<TExamination> examinations = ReadAll(records, refused);
    const TCsvExport kind = options.Command == TReportCommand::ScoresCsv  ? TCsvExport::Scores
                            : options.Command == TReportCommand::PairsCsv ? TCsvExport::Pairs
                                                                          : TCsvExport::Summary;
    return Output(options.Out, CsvExportBytes(kind, examinations, options.Separator), refused);
}
