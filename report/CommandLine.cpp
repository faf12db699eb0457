#include "report/CommandLine.h"

#include "report/CsvExport.h"
#include "report/OutputFile.h"
#include "report/RecordFolder.h"
#include "report/ReportPdf.h"
#include "survey/Profile.h"
#include "survey/ReportExports.h"

#include <QCoreApplication>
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
    bool written = true;
    bool first = true;
    for (const TLoadedRecord &record : records) {
        if (!record.Ok()) {
            PrintReportError(record.Refusal);
            refused = true;
            continue;
        }
        if (!record.JournalRefusal.isEmpty())
            PrintReportError(QStringLiteral("время ответов не показано: ") + record.JournalRefusal);
        if (!first)
            written = std::fputc('\n', stdout) != EOF && written;
        first = false;
        const std::string text = TextSummary(*record.Examination, record.Journal ? &*record.Journal : nullptr);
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
            PrintReportError(QStringLiteral("«%1» - один из читаемых файлов; он не будет перезаписан").arg(options.Out));
            return ExitUsage;
        }
        const QString refusal = OutputRefusal(options.Out);
        if (!refusal.isEmpty()) {
            PrintReportError(refusal);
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
