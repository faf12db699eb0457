#include "report/ReportWindow.h"

#include "platform/QtText.h"
#include "report/ExaminationList.h"
#include "report/Exports.h"
#include "report/OutputFile.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStatusBar>
#include <QTableView>

// The window's exports: what the examiner chose, asked for a file, written
// by the export table's writer.

namespace {

const QString NothingSelected = QStringLiteral("Выберите в списке прочитанное обследование.");

} // namespace

std::vector<TExamination> TReportWindow::ChosenExaminations() const
{
    std::vector<TExamination> chosen;
    const QModelIndexList rows = m_view->selectionModel()->selectedRows();
    if (rows.size() > 1) {
        for (const QModelIndex &index : rows) {
            const TLoadedRecord *record = m_list->RecordAt(m_filter->mapToSource(index).row());
            if (record && record->Ok())
                chosen.push_back(*record->Examination);
        }
        return chosen;
    }
    for (const TLoadedRecord &record : m_list->Records()) {
        if (record.Ok())
            chosen.push_back(*record.Examination);
    }
    return chosen;
}

QPushButton *TReportWindow::ExportButton(const TExport &what, QWidget *parent)
{
    auto *button = new QPushButton(Q(what.ButtonText), parent);
    button->setObjectName(QLatin1String(what.Name) + QStringLiteral("Button"));
    connect(button, &QPushButton::clicked, this, [this, &what] { AskAndExport(what); });
    return button;
}

void TReportWindow::AskAndExport(const TExport &what)
{
    if (what.OneExamination && !(m_shown && m_shown->Ok())) {
        Tell(NothingSelected);
        return;
    }
    // Exports are proposed beside the results folder, not inside it.
    const QString name = what.OneExamination ? QFileInfo(m_shown->Path).completeBaseName() + Q(what.FileName)
                                             : Q(what.FileName);
    const QString proposed = QDir(QFileInfo(m_folder).path()).filePath(name);
    const QString path = AskSavePath(Q(what.Title), proposed, Q(what.Filter));
    if (!path.isEmpty() && Export(what, path))
        statusBar()->showMessage(QStringLiteral("Записано: %1").arg(QDir::toNativeSeparators(path)), 10000);
}

bool TReportWindow::Export(const TExport &what, const QString &path)
{
    TExportSource source;
    source.Thresholds = Thresholds();
    for (const TLoadedRecord &record : m_list->Records())
        source.Inputs << record.Path;
    if (NamesAnInput(path, source.Inputs)) {
        Tell(KeptRecordText(path));
        return false;
    }
    if (what.OneExamination) {
        if (!(m_shown && m_shown->Ok())) {
            Tell(NothingSelected);
            return false;
        }
        source.Examination = &*m_shown->Examination;
        source.Profile = m_profile ? &*m_profile : nullptr; // none: the writer says why
    } else {
        source.Examinations = ChosenExaminations();
        source.Separator = m_semicolon->isChecked() ? QLatin1Char(';') : QLatin1Char(',');
    }
    QString error;
    const bool ok = what.Write(path, source, error);
    if (!ok)
        Tell(error);
    return ok;
}
