/*
 * Turns what the examiner selected or has on screen into printed pages or an export file.
 * ExportButton ties a button to one export, AskAndExport asks for the path, and Export collects
 * the data and calls that export's writer; Print takes a similar choice to a printer. Examinations
 * are copied out of the list before Anonymise changes them, so the loaded records keep their own
 * data. Two or more selected rows count as a selection; with fewer, the shown examination or the
 * whole list is used, depending on the method.
 */
#include "report/ReportWindow.h"

#include "platform/QtText.h"
#include "profile/GroupText.h"
#include "report/ExaminationList.h"
#include "report/Exports.h"
#include "report/OutputFile.h"
#include "report/ReportPdf.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSortFilterProxyModel>
#include <QStatusBar>
#include <QTableView>

#include <algorithm>

#if defined(TORVEL_PRINT_SUPPORT)
#include <QPrintDialog>
#include <QPrinter>
#endif

// The window's exports: what the examiner chose, asked for a file, written
// by the export table's writer.

namespace {

const QString NothingSelected = QStringLiteral("Выберите в списке прочитанное обследование.");

// The save dialog's filters of a CSV file, one per separator.
const QString SemicolonFilter = QStringLiteral("CSV, разделитель «;», десятичная запятая (*.csv)");
// AskAndExport compares the dialog's answer with these texts to learn the separator, so a filter's
// wording is also its key.
const QString CommaFilter = QStringLiteral("CSV, разделитель «,», десятичная точка (*.csv)");

} // namespace

// Returns pointers into the list's own records, good only while the list stays unchanged. Three
// selected rows give at most those three; one or none gives all readable records, even rows the
// filter hides, because m_list is walked and not m_filter.
std::vector<const TLoadedRecord *> TReportWindow::ChosenRecords() const
{
    std::vector<const TLoadedRecord *> chosen;
    const QModelIndexList rows = m_view->selectionModel()->selectedRows();
    if (rows.size() > 1) {
        for (const QModelIndex &index : rows) {
            // The view's rows are those of the proxy; without mapToSource a sorted or filtered
            // list would yield another examination.
            const TLoadedRecord *record = m_list->RecordAt(m_filter->mapToSource(index).row());
            if (record && record->Ok())
                chosen.push_back(record);
        }
        return chosen;
    }
    for (const TLoadedRecord &record : m_list->Records()) {
        if (record.Ok())
            chosen.push_back(&record);
    }
    return chosen;
}

// Fills two parallel vectors: profiles[i] belongs to examinations[i], and Print pairs them by
// index. Both stay empty when nothing qualifies. Unlike in ChosenRecords, one selected row or none
// means the shown examination, not the whole list.
void TReportWindow::ChooseReports(std::vector<TExamination> &examinations, std::vector<TProfile> &profiles) const
{
    examinations.clear();
    profiles.clear();
    const QModelIndexList rows = m_view->selectionModel()->selectedRows();
    if (rows.size() > 1) {
        // In the list's order, as the examiner sees them.
        QModelIndexList ordered = rows;
        std::sort(ordered.begin(), ordered.end(), [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
        for (const QModelIndex &index : ordered) {
            const TLoadedRecord *record = m_list->RecordAt(m_filter->mapToSource(index).row());
            // A part 1 without all its answers has no figures to lay out.
            if (record && record->Ok() && record->Examination->PartOneWhole()) {
                examinations.push_back(*record->Examination);
                profiles.push_back(BuildProfile(*record->Examination, record->Journal ? &*record->Journal : nullptr));
            }
        }
        return;
    }
    if (m_shown && m_shown->Ok() && m_profile) {
        examinations.push_back(*m_shown->Examination);
        profiles.push_back(*m_profile);
    }
}

// Once m_pseudonyms is set, its key is used again without a question. A cancelled dialog, an unset
// AskKeyPath and a key that fails to load all end with the box unchecked; a message appears only
// if loading gave an error text.
void TReportWindow::ChangeAnonymise(bool on)
{
    if (!on)
        return; // the key stays known for this window: turned on again, it is used again
    if (m_pseudonyms)
        return;
    // For a results folder /data/results the key file is proposed in /data, beside the folder.
    const QString path = AskKeyPath ? AskKeyPath(QDir(QFileInfo(Folder()).path()).filePath(QStringLiteral("обезличивание.key")))
                                    : QString();
    QString error;
    if (!path.isEmpty())
        m_pseudonyms = TPseudonyms::FromKeyFile(path, error);
    if (!m_pseudonyms) {
        if (!error.isEmpty())
            Tell(error);
        // The box is reset with its signals blocked, so that undoing the failed switch does not
        // pass for a click by the examiner.
        const QSignalBlocker quiet(m_anonymise);
        m_anonymise->setChecked(false);
        return;
    }
    // Set only after the key has loaded, so m_keyPath names the file m_pseudonyms came from.
    m_keyPath = path;
    statusBar()->showMessage(QStringLiteral("Выгрузки обезличиваются ключом из %1").arg(QDir::toNativeSeparators(path)),
                             10000);
}

// Null means that the export is not anonymised: the box is off or no key is loaded. The pointer
// goes into m_pseudonyms and must not outlive it.
const TPseudonyms *TReportWindow::ExportPseudonyms() const
{
    return m_anonymise->isChecked() && m_pseudonyms ? &*m_pseudonyms : nullptr;
}

// Changes the given vector in place, so callers pass copies. The warnings of one call are joined
// into one message, a line each, and do not stop the export.
void TReportWindow::Anonymise(std::vector<TExamination> &examinations) const
{
    const TPseudonyms *pseudonyms = ExportPseudonyms();
    if (!pseudonyms)
        return;
    const std::vector<QString> warnings = pseudonyms->ApplyAll(examinations);
    if (!warnings.empty())
        Tell(QStringList(warnings.begin(), warnings.end()).join(QLatin1Char('\n')));
}

bool TReportWindow::CanPrint()
{
#if defined(TORVEL_PRINT_SUPPORT)
    return true;
#else
    return false;
#endif
}

// An empty choice, a build without print support and a printer error are told to the examiner; a
// cancelled dialog or an unset AskPrinter returns false without a message.
bool TReportWindow::Print()
{
    std::vector<TExamination> examinations;
    std::vector<TProfile> profiles;
    ChooseReports(examinations, profiles);
    if (examinations.empty()) {
        Tell(NothingSelected);
        return false;
    }
    Anonymise(examinations);
#if defined(TORVEL_PRINT_SUPPORT)
    QPrinter printer(QPrinter::HighResolution);
    PrepareReportPages(printer);
    // One report is named after its file without the last suffix, so case7.v2.txt gives case7.v2;
    // several share a fixed name.
    printer.setDocName(examinations.size() == 1 ? QFileInfo(Q(examinations.front().FileName)).completeBaseName()
                                                : QStringLiteral("TORVEL.12Viri"));
    if (!(AskPrinter ? AskPrinter(printer) : false))
        return false;
    PrepareReportPages(printer); // the PDF's pages, whatever paper the dialog was left at
    std::vector<TReportPages> reports;
    std::vector<TNormScoresText> norms;
    // reports keeps pointers into norms; without this reserve a push_back could reallocate and
    // leave the earlier ones dangling. examinations and profiles are pointed into as well and must
    // not grow from here on.
    norms.reserve(examinations.size());
    for (std::size_t i = 0; i < examinations.size(); ++i) {
        reports.push_back({&examinations[i], &profiles[i]});
        if (m_norms) {
            norms.push_back(BuildNormScoresText(ScoreAgainstNorms(examinations[i], *m_norms), *m_norms));
            reports.back().Norms = &norms.back();
        }
    }
    PaintReports(printer, reports, Thresholds());
    if (printer.printerState() == QPrinter::Error) {
        Tell(QStringLiteral("Печать не удалась: принтер сообщил об ошибке."));
        return false;
    }
    statusBar()->showMessage(QStringLiteral("Отправлено на печать: обследований %1").arg(examinations.size()), 10000);
    return true;
#else
    Tell(QStringLiteral("Эта сборка программы не умеет печатать; сохраните отчёт PDF и напечатайте его."));
    return false;
#endif
}

// The click handler holds a reference to what, not a copy, so the TExport has to outlive the
// button. Its Name also makes the object name: Pdf becomes PdfButton.
QPushButton *TReportWindow::ExportButton(const TExport &what, QWidget *parent)
{
    auto *button = new QPushButton(Q(what.ButtonText), parent);
    button->setObjectName(QLatin1String(what.Name) + QStringLiteral("Button"));
    connect(button, &QPushButton::clicked, this, [this, &what] { AskAndExport(what); });
    return button;
}

void TReportWindow::AskAndExport(const TExport &what)
{
    // The group report is of the groups made (ReportWindowGroups.cpp).
    if (QLatin1String(what.Name) == QLatin1String("GroupPdf")) {
        AskAndWriteGroupPdf();
        return;
    }
    if (what.OneExamination && !(m_shown && m_shown->Ok())) {
        Tell(NothingSelected);
        return;
    }
    // Exports are proposed beside the results folder, not inside it.
    const QString name = what.OneExamination ? QFileInfo(m_shown->Path).completeBaseName() + Q(what.FileName)
                                             : Q(what.FileName);
    // With the folder /data/results and case7.txt shown, a one-examination export is proposed as
    // /data/case7 followed directly by the export's FileName.
    const QString proposed = QDir(QFileInfo(Folder()).path()).filePath(name);
    // A CSV's separator is chosen in the dialog, the last one proposed; the locale's at first.
    QString chosen = m_csvSeparator == QLatin1Char(';') ? SemicolonFilter : CommaFilter;
    const bool csv = IsCsvExport(what);
    const QString filter = csv ? SemicolonFilter + QStringLiteral(";;") + CommaFilter : Q(what.Filter);
    const QString path = AskSavePath(Q(what.Title), proposed, filter, csv ? &chosen : nullptr);
    // Stored before Export runs, because Export reads m_csvSeparator. An answer that matches
    // neither filter keeps the former separator.
    if (!path.isEmpty() && csv)
        m_csvSeparator = chosen == CommaFilter ? QLatin1Char(',') : chosen == SemicolonFilter ? QLatin1Char(';') : m_csvSeparator;
    if (!path.isEmpty() && Export(what, path))
        statusBar()->showMessage(QStringLiteral("Записано: %1").arg(QDir::toNativeSeparators(path)), 10000);
}

// Returns true when the file was written. The path is compared with the input files before the
// writer is called. source holds pointers into shown, m_profile and the list's records, so these
// must stay in place until what.Write returns.
bool TReportWindow::Export(const TExport &what, const QString &path)
{
    if (QLatin1String(what.Name) == QLatin1String("GroupPdf"))
        return WriteGroupPdf(path);
    TExportSource source;
    source.Thresholds = Thresholds();
    source.Norms = m_norms;
    for (const TLoadedRecord &record : m_list->Records())
        source.Inputs << record.Path << record.Copies << record.EarlierCopies;
    if (NamesAnInput(path, source.Inputs)) {
        Tell(KeptRecordText(path));
        return false;
    }
    // The key file chosen in this window is never written over, anonymised or not.
    if (!m_keyPath.isEmpty() && NamesAnInput(path, {m_keyPath})) {
        Tell(QStringLiteral("«%1» - файл ключа обезличивания; он не будет перезаписан.").arg(QDir::toNativeSeparators(path)));
        return false;
    }
    std::vector<TExamination> shown; // the one examination, anonymised
    if (what.OneExamination) {
        if (!(m_shown && m_shown->Ok())) {
            Tell(NothingSelected);
            return false;
        }
        shown.push_back(*m_shown->Examination);
        Anonymise(shown);
        source.Examination = &shown.front();
        source.Profile = m_profile ? &*m_profile : nullptr; // none: the writer says why
        // The PDF of several rows selected: all of them in one file.
        if (QLatin1String(what.Name) == QLatin1String("Pdf") && m_view->selectionModel()->selectedRows().size() > 1)
            ChooseReports(source.Examinations, source.Profiles);
    } else {
        // Examinations[i] and Journals[i] come from the same record; a missing journal is stored
        // as null so that the indexes still match.
        for (const TLoadedRecord *record : ChosenRecords()) {
            source.Examinations.push_back(*record->Examination);
            source.Journals.push_back(record->Journal ? &*record->Journal : nullptr);
        }
        source.Separator = m_csvSeparator;
        source.FormulaGuard = m_formulaGuard->isChecked();
    }
    // Covers the PDF of several rows and the exports of many examinations; for other
    // one-examination exports this vector is empty, and shown was handled above.
    Anonymise(source.Examinations);
    QString error;
    const bool ok = what.Write(path, source, error);
    if (!ok)
        Tell(error);
    return ok;
}
