#include "report/ReportWindow.h"

#include "platform/QtText.h"
#include "platform/RecordStore.h"
#include "report/Arguments.h"
#include "report/ExaminationList.h"
#include "report/Exports.h"
#include "report/FolderWatch.h"
#include "report/ProfileView.h"
#include "report/VerdictSettings.h"
#include "survey/SurveyTexts.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QCloseEvent>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>

#if defined(TORVEL_PRINT_SUPPORT)
#include <QPrintDialog>
#include <QPrinter>
#endif

TReportWindow::TReportWindow(const QString &path, QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("ReportWindow"));
    setWindowTitle(QStringLiteral("%1 - результаты обследований").arg(Q(SurveyText::ApplicationTitle)));
    AskSavePath = [this](const QString &title, const QString &proposed, const QString &filter, QString *chosen) {
        return QFileDialog::getSaveFileName(this, title, proposed, filter, chosen);
    };
    m_csvSeparator = DefaultCsvSeparator();
    Tell = [this](const QString &text) { QMessageBox::information(this, windowTitle(), text); };
    AskThresholds = [this](const TVerdictThresholds &current) -> std::optional<TVerdictThresholds> {
        TThresholdsDialog dialog(current, this);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.Thresholds();
    };
#if defined(TORVEL_PRINT_SUPPORT)
    AskPrinter = [this](QPrinter &printer) {
        QPrintDialog dialog(&printer, this);
        dialog.setWindowTitle(QStringLiteral("Печать отчёта"));
        return dialog.exec() == QDialog::Accepted;
    };
#endif

    m_list = new TExaminationList(this);
    QString settingsProblem;
    m_list->SetThresholds(LoadThresholds(&settingsProblem));
    m_filter = new QSortFilterProxyModel(this);
    m_filter->setSourceModel(m_list);
    m_filter->setFilterKeyColumn(-1);
    m_filter->setFilterCaseSensitivity(Qt::CaseInsensitive);
    m_filter->setSortRole(TExaminationList::SortRole);
    m_watch = new TFolderWatch(this);
    connect(m_watch, &TFolderWatch::Changed, this, &TReportWindow::Reload);

    BuildMenus();
    m_splitter = new QSplitter(this);
    m_splitter->setObjectName(QStringLiteral("MainSplitter"));
    m_splitter->addWidget(BuildList());
    m_splitter->addWidget(BuildDetail());
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setChildrenCollapsible(false);
    setCentralWidget(m_splitter);
    m_profileView->SetThresholds(m_list->Thresholds());
    m_folderLabel = new QLabel(this);
    m_folderLabel->setTextFormat(Qt::PlainText);
    statusBar()->addWidget(m_folderLabel, 1);
    if (!settingsProblem.isEmpty())
        statusBar()->showMessage(settingsProblem, 30000);
    // As large as the tables want, within the screen.
    QSize size(1280, 800);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() * 0.95);
    resize(size);
    // The list a quarter of the width, the profile the rest, until the examiner moves them.
    m_splitter->setSizes({size.width() / 4, size.width() * 3 / 4});
    RestoreLayout();

    const QFileInfo info(path);
    if (info.isFile()) {
        m_pendingSelection = info.filePath();
        OpenFolder(info.path());
    } else {
        OpenFolder(path);
    }
}

void TReportWindow::BuildMenus()
{
    QMenu *file = menuBar()->addMenu(QStringLiteral("&Файл"));
    file->addAction(QStringLiteral("&Открыть папку..."), this, [this] {
        const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("Папка с результатами"), m_folder);
        if (!folder.isEmpty())
            OpenFolder(folder);
    });
    file->addAction(QStringLiteral("Папка &опросника"), this, [this] { OpenFolder(TRecordStore::DefaultFolder()); });
    file->addAction(QStringLiteral("О&бновить"), QKeySequence::Refresh, this, &TReportWindow::Reload);
    if (CanPrint()) {
        file->addSeparator();
        QAction *print = file->addAction(QStringLiteral("&Печать..."), QKeySequence::Print, this, [this] { Print(); });
        print->setObjectName(QStringLiteral("PrintAction"));
        print->setToolTip(QStringLiteral("Те же страницы, что и отчёт PDF; выделено несколько строк - все они"));
    }
    file->addSeparator();
    file->addAction(QStringLiteral("&Выход"), QKeySequence::Quit, this, &QWidget::close);

    QMenu *settings = menuBar()->addMenu(QStringLiteral("&Настройки"));
    QAction *thresholds = settings->addAction(QStringLiteral("&Пороги оценки пригодности..."), this,
                                              &TReportWindow::ChangeThresholds);
    thresholds->setObjectName(QStringLiteral("ThresholdsAction"));

    QMenu *exports = menuBar()->addMenu(QStringLiteral("&Выгрузка"));
    for (const TExport &what : Exports()) {
        QAction *action = exports->addAction(Q(what.MenuText), this, [this, &what] { AskAndExport(what); });
        action->setObjectName(QLatin1String(what.Name) + QStringLiteral("Action"));
    }
    exports->addSeparator();
    // On for spreadsheets; off for statistics programs, where a code "+7" must stay "+7".
    m_formulaGuard = exports->addAction(QStringLiteral("CSV: апостроф перед =, +, -, @ (защита от формул)"));
    m_formulaGuard->setObjectName(QStringLiteral("FormulaGuardAction"));
    m_formulaGuard->setCheckable(true);
    m_formulaGuard->setChecked(true);
}

QWidget *TReportWindow::BuildList()
{
    auto *pane = new QWidget(this);
    auto *layout = new QVBoxLayout(pane);
    m_filterEdit = new QLineEdit(pane);
    m_filterEdit->setObjectName(QStringLiteral("FilterEdit"));
    m_filterEdit->setPlaceholderText(QStringLiteral("Отбор: код, фамилия, дата, состояние..."));
    m_filterEdit->setClearButtonEnabled(true);
    connect(m_filterEdit, &QLineEdit::textChanged, m_filter, &QSortFilterProxyModel::setFilterFixedString);

    m_view = new QTableView(pane);
    m_view->setObjectName(QStringLiteral("ExaminationView"));
    m_view->setModel(m_filter);
    m_view->setSortingEnabled(true);
    m_view->sortByColumn(TExaminationList::colDate, Qt::DescendingOrder);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->verticalHeader()->setVisible(false);
    m_view->horizontalHeader()->setStretchLastSection(true);
    m_view->setWordWrap(false);
    m_view->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_view->horizontalHeader()->setStretchLastSection(true);
    connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TReportWindow::ShowSelected);

    auto *buttons = new QHBoxLayout;
    for (const TExport &what : Exports()) {
        if (what.OneExamination)
            continue;
        QPushButton *button = ExportButton(what, pane);
        button->setToolTip(QStringLiteral("%1; выделено несколько строк - только они, иначе все прочитанные")
                               .arg(Q(what.Title)));
        buttons->addWidget(button);
    }
    layout->addWidget(m_filterEdit);
    layout->addWidget(m_view, 1);
    layout->addLayout(buttons);
    return pane;
}

QWidget *TReportWindow::BuildDetail()
{
    m_profileView = new TProfileView(this);
    // The one-examination exports, last in the table first.
    QHBoxLayout *buttons = m_profileView->ButtonRow();
    buttons->addStretch(1);
    for (auto what = Exports().rbegin(); what != Exports().rend(); ++what) {
        if (what->OneExamination)
            buttons->addWidget(ExportButton(*what, m_profileView));
    }
    if (CanPrint()) {
        auto *print = new QPushButton(QStringLiteral("Печать..."), m_profileView);
        print->setObjectName(QStringLiteral("PrintButton"));
        print->setToolTip(QStringLiteral("Те же страницы, что и отчёт PDF; выделено несколько строк - все они"));
        connect(print, &QPushButton::clicked, this, [this] { Print(); });
        buttons->addWidget(print);
    }
    return m_profileView;
}

void TReportWindow::OpenFolder(const QString &folder)
{
    m_folder = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    Reload();
}

void TReportWindow::Reload()
{
    const QString keep = m_pendingSelection.isEmpty() ? SelectedPath() : m_pendingSelection;
    m_pendingSelection.clear();
    // A folder not made yet (no examination so far) is an empty list, not a refusal.
    const bool exists = QFileInfo(m_folder).isDir();
    m_list->SetRecords(exists ? LoadRecords({m_folder}) : std::vector<TLoadedRecord>());
    m_watch->Watch(m_folder);

    int read = 0;
    int incomplete = 0;
    int refused = 0;
    int rejected = 0;
    for (int r = 0; r < m_list->rowCount(); ++r)
        rejected += m_list->LevelAt(r) == vlReject ? 1 : 0;
    for (const TLoadedRecord &record : m_list->Records()) {
        if (!record.Ok())
            ++refused;
        else if (!record.Examination->Complete())
            ++incomplete;
        else
            ++read;
    }
    m_folderLabel->setText(exists ? QStringLiteral("Папка: %1    полных: %2, неполных: %3, отклонённых: %4; "
                                                   "не интерпретировать: %5")
                                        .arg(QDir::toNativeSeparators(m_folder))
                                        .arg(read)
                                        .arg(incomplete)
                                        .arg(refused)
                                        .arg(rejected)
                                  : QStringLiteral("Папки %1 пока нет: обследований ещё не было")
                                        .arg(QDir::toNativeSeparators(m_folder)));

    const int row = m_list->RowOfPath(keep);
    if (row >= 0) {
        const QModelIndex index = m_filter->mapFromSource(m_list->index(row, 0));
        m_view->selectionModel()->setCurrentIndex(
            index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    // Nothing chosen yet: the examination at the top of the list (the newest at first).
    if (!m_view->currentIndex().isValid() && keep.isEmpty() && m_filter->rowCount() > 0)
        m_view->selectionModel()->setCurrentIndex(
            m_filter->index(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (!m_view->currentIndex().isValid())
        ShowRecord(nullptr);
    else
        ShowSelected();
}

QString TReportWindow::SelectedPath() const
{
    const QModelIndex current = m_view->currentIndex();
    return current.isValid() ? current.data(TExaminationList::PathRole).toString() : QString();
}

void TReportWindow::ShowSelected()
{
    const QModelIndex current = m_view->currentIndex();
    ShowRecord(current.isValid() ? m_list->RecordAt(m_filter->mapToSource(current).row()) : nullptr);
}

void TReportWindow::ShowRecord(const TLoadedRecord *record)
{
    m_shown.reset();
    m_profile.reset();
    if (record)
        m_shown = *record;
    // A part 1 without all its answers has no profile; the view shows its answers.
    if (record && record->Ok() && record->Examination->PartOneWhole())
        m_profile = BuildProfile(*record->Examination, record->Journal ? &*record->Journal : nullptr);
    m_profileView->Show(record, m_profile ? &*m_profile : nullptr);
}

const TVerdictThresholds &TReportWindow::Thresholds() const
{
    return m_list->Thresholds();
}

void TReportWindow::SetThresholds(const TVerdictThresholds &thresholds)
{
    m_list->SetThresholds(thresholds);
    m_profileView->SetThresholds(thresholds);
    // The status line's count of parts not to be interpreted, and the shown profile, by the new lines.
    Reload();
}

void TReportWindow::ChangeThresholds()
{
    const std::optional<TVerdictThresholds> chosen = AskThresholds(Thresholds());
    if (!chosen)
        return;
    if (const std::string problem = ThresholdsProblem(*chosen); !problem.empty()) {
        Tell(Q(problem));
        return;
    }
    SaveThresholds(*chosen);
    SetThresholds(*chosen);
}

namespace {

QSettings LayoutSettings()
{
    return QSettings(Q(SurveyText::ApplicationTitle), QStringLiteral("torvel12-report"));
}

} // namespace

void TReportWindow::RestoreLayout()
{
    const QSettings settings = LayoutSettings();
    m_splitter->restoreState(settings.value(QStringLiteral("window/splitter")).toByteArray());
    m_profileView->RestoreChartSplitter(settings.value(QStringLiteral("window/chartSplitter")).toByteArray());
    const QByteArray list = settings.value(QStringLiteral("window/listColumns")).toByteArray();
    if (!list.isEmpty())
        m_view->horizontalHeader()->restoreState(list);
    QList<int> widths;
    for (const QVariant &width : settings.value(QStringLiteral("window/scoreColumns")).toList()) {
        if (width.toInt() > 0)
            widths << width.toInt();
    }
    m_profileView->SetScoreColumnWidths(widths);
}

void TReportWindow::SaveLayout() const
{
    QSettings settings = LayoutSettings();
    settings.setValue(QStringLiteral("window/splitter"), m_splitter->saveState());
    settings.setValue(QStringLiteral("window/chartSplitter"), m_profileView->ChartSplitterState());
    settings.setValue(QStringLiteral("window/listColumns"), m_view->horizontalHeader()->saveState());
    QVariantList widths;
    for (int width : m_profileView->ScoreColumnWidths())
        widths << width;
    settings.setValue(QStringLiteral("window/scoreColumns"), widths);
}

void TReportWindow::closeEvent(QCloseEvent *event)
{
    SaveLayout();
    QMainWindow::closeEvent(event);
}
