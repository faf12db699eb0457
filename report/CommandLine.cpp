#include "report/CommandLine.h"

#include "profile/GroupText.h"
#include "profile/Norms.h"
#include "profile/Profile.h"
#include "profile/ProfileText.h"
#include "report/Exports.h"
#include "report/MemoryAtExit.h"
#include "report/OutputFile.h"
#include "report/ProfileTexts.h"
#include "report/Pseudonyms.h"
#include "report/RecordFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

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

// Tells each subject code that two different examinations have (copies of
// one examination are one, as in the window's list): a code given twice in
// a testing room, or files of two rooms put together. Not a refusal.
void TellSharedCodes(const std::vector<TLoadedRecord> &records)
{
    // Copies of one examination, and its states, have one code: merging only
    // ever joins records of one code, so the records whose code no other
    // record has are left out of it, and nothing is copied when every code is
    // another.
    std::unordered_map<std::string_view, int> codes;
    codes.reserve(records.size());
    for (const TLoadedRecord &record : records) {
        if (record.Ok() && !record.Examination->SubjectCode.empty())
            ++codes[record.Examination->SubjectCode];
    }
    std::vector<TLoadedRecord> examinations;
    for (const TLoadedRecord &record : records) {
        if (record.Ok() && !record.Examination->SubjectCode.empty() && codes[record.Examination->SubjectCode] > 1)
            examinations.push_back(record);
    }
    if (examinations.empty())
        return;
    MergeCopies(examinations);
    if (!FlagSharedCodes(examinations))
        return;
    for (const QString &line : SharedCodeLines(examinations))
        PrintReportError(line);
}

const TJournalFile *JournalOf(const TLoadedRecord &record)
{
    return record.Journal ? &*record.Journal : nullptr;
}

// The norm file named by --norms, or why it was not read (on standard error).
std::optional<TNorms> LoadNorms(const QString &path)
{
    QFile file(path);
    const QString shown = QDir::toNativeSeparators(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        PrintReportError(QStringLiteral("%1: файл норм не открыт (%2)").arg(shown, file.errorString()));
        return std::nullopt;
    }
    const QByteArray bytes = file.read(static_cast<qint64>(NormFileSizeLimit) + 1);
    const TNormsReadResult read = ReadNormFile(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (!read.Ok())
        PrintReportError(QStringLiteral("%1: %2").arg(shown, Q(read.Refusal)));
    return read.Norms;
}

// The examinations read, each once (MergeCopies), in the records' order.
std::vector<TExamination> ExaminationsOf(std::vector<TLoadedRecord> records)
{
    MergeCopies(records);
    std::vector<TExamination> examinations;
    for (const TLoadedRecord &record : records) {
        if (record.Ok())
            examinations.push_back(*record.Examination);
    }
    return examinations;
}

bool WriteText(const std::string &text)
{
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
}

// Anonymised: the examinations of a group and of the one beside it (--versus) as every output
// writes them (TPseudonyms::ApplyAll), both at once, so that two codes given one pseudonym are
// told across the groups too.
void Anonymise(std::vector<TExamination> &first, std::vector<TExamination> &second, const TPseudonyms *pseudonyms)
{
    if (!pseudonyms)
        return;
    const auto split = static_cast<std::ptrdiff_t>(first.size());
    first.insert(first.end(), std::make_move_iterator(second.begin()), std::make_move_iterator(second.end()));
    for (const QString &warning : pseudonyms->ApplyAll(first))
        PrintReportError(warning);
    second.assign(std::make_move_iterator(first.begin() + split), std::make_move_iterator(first.end()));
    first.erase(first.begin() + split, first.end());
}

// The group's figures; with a second group, each group's and then the two side by side.
int RunGroup(const std::vector<TLoadedRecord> &records, const std::vector<TLoadedRecord> &versus, bool twoGroups,
             const TPseudonyms *pseudonyms)
{
    bool refused = TellRefusals(records);
    refused = TellRefusals(versus) || refused;
    std::vector<TExamination> members = ExaminationsOf(records);
    std::vector<TExamination> others = ExaminationsOf(versus);
    Anonymise(members, others, pseudonyms);
    const TGroupFigures first = ComputeGroup(members);
    bool written = true;
    if (!twoGroups) {
        written = WriteText(GroupTextSummary(BuildGroupText(first)));
    } else {
        const TGroupFigures second = ComputeGroup(others);
        written = WriteText(GroupTextSummary(BuildGroupText(first, "Группа 1")));
        written = WriteText("\n") && WriteText(GroupTextSummary(BuildGroupText(second, "Группа 2"))) && written;
        written = WriteText("\n")
                  && WriteText(GroupComparisonSummary(BuildGroupComparisonText(first, "группа 1", second, "группа 2")))
                  && written;
    }
    written = std::fflush(stdout) == 0 && written;
    if (!written) {
        PrintReportError(StandardOutputError());
        return ExitRefused;
    }
    return refused ? ExitRefused : ExitOk;
}

int RunText(const std::vector<TLoadedRecord> &records, const TVerdictThresholds &thresholds,
            const TPseudonyms *pseudonyms, const TNorms *norms)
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
        TExamination examination = *record.Examination;
        if (pseudonyms)
            pseudonyms->Apply(examination);
        std::string text = TextSummary(examination, JournalOf(record), thresholds);
        // Appended in place: g++ 12 at -O3 warns falsely (-Wrestrict) of "\n" + a temporary.
        if (norms && examination.PartOneWhole()) {
            text += '\n';
            text += NormScoresSummary(BuildNormScoresText(ScoreAgainstNorms(examination, *norms), *norms));
        }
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

// The examinations are moved out of `records` into the export's source: the
// records are not read again.
int RunExport(const TReportOptions &options, std::vector<TLoadedRecord> &records,
              const std::vector<TLoadedRecord> &versus, const std::optional<TNorms> &norms,
              const TPseudonyms *pseudonyms)
{
    const TExport &what = *options.Export;
    bool refused = TellRefusals(records);
    refused = TellRefusals(versus) || refused;

    TExportSource source;
    source.Separator = options.Separator;
    source.FormulaGuard = options.FormulaGuard;
    source.Thresholds = options.Thresholds;
    source.Norms = norms;
    source.Versus = ExaminationsOf(versus);
    for (const TLoadedRecord &record : versus)
        source.Inputs << record.Path;
    std::vector<std::size_t> readIndex; // each examination's record
    readIndex.reserve(records.size());
    source.Examinations.reserve(records.size());
    source.Journals.reserve(records.size());
    source.Inputs.reserve(static_cast<qsizetype>(records.size()) + static_cast<qsizetype>(versus.size()));
    for (std::size_t i = 0; i < records.size(); ++i) {
        source.Inputs << records[i].Path;
        if (records[i].Ok()) {
            source.Examinations.push_back(std::move(*records[i].Examination));
            source.Journals.push_back(JournalOf(records[i]));
            readIndex.push_back(i);
        }
    }
    // Anonymised: every export writes from these examinations alone.
    Anonymise(source.Examinations, source.Versus, pseudonyms);
    if (what.OneExamination && source.Examinations.size() == 1) {
        // One examination: a part 1 without all its answers has no profile, and the writer says why.
        source.Examination = &source.Examinations.front();
        if (source.Examination->PartOneWhole()) {
            source.Profiles.push_back(BuildProfile(*source.Examination, JournalOf(records[readIndex.front()])));
            source.Profile = &source.Profiles.front();
        }
    } else if (what.OneExamination) {
        // Several: each examination with its figures on pages of its own, in one file; one without
        // figures is named and left out.
        std::vector<TExamination> reported;
        for (std::size_t i = 0; i < source.Examinations.size(); ++i) {
            const TExamination &exam = source.Examinations[i];
            if (!exam.PartOneWhole()) {
                PrintReportError(QStringLiteral("%1: отчёт PDF не составлен: %2")
                                     .arg(QDir::toNativeSeparators(records[readIndex[i]].Path),
                                          Q(PhraseText(NoFiguresNote(exam)))));
                refused = true;
                continue;
            }
            reported.push_back(exam);
            source.Profiles.push_back(BuildProfile(exam, JournalOf(records[readIndex[i]])));
        }
        source.Examinations = std::move(reported);
    }
    if (what.OneExamination && source.Examinations.empty())
        return ExitRefused; // nothing to lay out: no file is written
    QString error;
    if (!what.Write(options.Out, source, error)) {
        PrintReportError(error);
        return ExitRefused;
    }
    LeaveForExit(source);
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

    std::vector<TLoadedRecord> records = LoadRecords(options.Paths);
    std::vector<TLoadedRecord> versus =
        options.VersusPaths.isEmpty() ? std::vector<TLoadedRecord>() : LoadRecords(options.VersusPaths);
    if (!options.Out.isEmpty()) {
        if (!options.NormsPath.isEmpty() && NamesAnInput(options.Out, {options.NormsPath})) {
            PrintReportError(QStringLiteral("«%1» - файл норм; он не будет перезаписан.")
                                 .arg(QDir::toNativeSeparators(options.Out)));
            return ExitUsage;
        }
        if (NamesARecordRead(options.Out, records) || NamesARecordRead(options.Out, versus)) {
            PrintReportError(KeptRecordText(options.Out));
            return ExitUsage;
        }
        const QString refusal = OutputRefusal(options.Out);
        if (!refusal.isEmpty()) {
            PrintReportError(refusal);
            return ExitUsage;
        }
    }
    // Norms that cannot be read give no figures against them: nothing is written.
    std::optional<TNorms> norms;
    if (!options.NormsPath.isEmpty()) {
        norms = LoadNorms(options.NormsPath);
        if (!norms)
            return ExitRefused;
    }
    std::optional<TPseudonyms> pseudonyms;
    if (options.Anonymise) {
        QStringList others{options.Out};
        if (!options.NormsPath.isEmpty())
            others << options.NormsPath;
        if (NamesARecordRead(options.KeyFile, records) || NamesARecordRead(options.KeyFile, versus)
            || NamesAnInput(options.KeyFile, others)) {
            PrintReportError(QStringLiteral("файл ключа «%1» - один из файлов, которые читаются или пишутся")
                                 .arg(QDir::toNativeSeparators(options.KeyFile)));
            return ExitUsage;
        }
        QString error;
        pseudonyms = TPseudonyms::FromKeyFile(options.KeyFile, error);
        if (!pseudonyms) {
            PrintReportError(error);
            return ExitUsage;
        }
    }
    TellSharedCodes(records);
    TellSharedCodes(versus);
    const TPseudonyms *anonymise = pseudonyms ? &*pseudonyms : nullptr;
    int status = ExitOk;
    if (options.Command == TReportCommand::Group)
        status = RunGroup(records, versus, options.VersusGiven, anonymise);
    else if (options.Command == TReportCommand::Text)
        status = RunText(records, options.Thresholds, anonymise, norms ? &*norms : nullptr);
    else
        status = RunExport(options, records, versus, norms, anonymise);
    LeaveForExit(records);
    LeaveForExit(versus);
    return status;
}
