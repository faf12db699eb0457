#include "report/ReportWindow.h"

#include "platform/QtText.h"
#include "platform/RecordStore.h"
#include "report/Arguments.h"
#include "report/ExaminationFilter.h"
#include "report/ExaminationList.h"
#include "report/Exports.h"
#include "report/FolderWatch.h"
#include "report/GroupView.h"
#include "report/ProfileView.h"
#include "report/VerdictSettings.h"
#include "survey/SurveyTexts.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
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
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#if defined(TORVEL_PRINT_SUPPORT)
#include <QPrintDialog>
#include <QPrinter>
#endif

TReportWindow::TReportWindow(const QString &path, QWidget *parent)
    : TReportWindow(QStringList{path}, parent)
{
}

TReportWindow::TReportWindow(const QStringList &paths, QWidget *parent)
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
    m_criteriaFilter = new TExaminationFilter(m_list, this);
    m_filter = m_criteriaFilter;
    m_filter->setFilterKeyColumn(-1);
    m_filter->setFilterCaseSensitivity(Qt::CaseInsensitive);
    m_filter->setSortRole(TExaminationList::SortRole);
    m_watch = new TFolderWatch(this);
    connect(m_watch, &TFolderWatch::Changed, this, &TReportWindow::Reload);

    BuildMenus();
    BuildGroupMenu();
    m_splitter = new QSplitter(this);
    m_splitter->setObjectName(QStringLiteral("MainSplitter"));
    m_splitter->addWidget(BuildList());
    m_splitter->addWidget(BuildDetail());
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setChildrenCollapsible(false);
    setCentralWidget(m_splitter);
    m_profileView->SetThresholds(m_list->Thresholds());
    m_folderLabel = new QLabel(this);
    m_folderLabel->setObjectName(QStringLiteral("FolderLabel"));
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

    for (const QString &path : paths) {
        const QFileInfo info(path);
        if (info.isFile() && m_pendingSelection.isEmpty())
            m_pendingSelection = info.filePath();
        const QString folder = QDir::cleanPath(QFileInfo(info.isFile() ? info.path() : path).absoluteFilePath());
        if (!m_folders.contains(folder))
            m_folders << folder;
    }
    Reload();
}

void TReportWindow::BuildMenus()
{
    QMenu *file = menuBar()->addMenu(QStringLiteral("&Файл"));
    file->addAction(QStringLiteral("&Открыть папку..."), this, [this] {
        const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("Папка с результатами"), Folder());
        if (!folder.isEmpty())
            OpenFolder(folder);
    });
    // A testing room: the share beside the local folder, each examination once.
    QAction *add = file->addAction(QStringLiteral("&Добавить папку..."), this, [this] {
        const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("Ещё одна папка с результатами"), Folder());
        if (!folder.isEmpty())
            AddFolder(folder);
    });
    add->setObjectName(QStringLiteral("AddFolderAction"));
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

    // Three to a row, so that the list stays as narrow as the workstation's screen needs.
    auto *buttons = new QGridLayout;
    int placed = 0;
    for (const TExport &what : Exports()) {
        if (what.OneExamination)
            continue;
        QPushButton *button = ExportButton(what, pane);
        button->setToolTip(QStringLiteral("%1; выделено несколько строк - только они, иначе все прочитанные")
                               .arg(Q(what.Title)));
        buttons->addWidget(button, placed / 3, placed % 3);
        ++placed;
    }
    layout->addWidget(m_filterEdit);
    layout->addWidget(BuildFilterBar(pane));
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
    // The examination and the groups, on tabs of their own.
    m_mainTabs = new QTabWidget(this);
    m_mainTabs->setObjectName(QStringLiteral("MainTabs"));
    m_mainTabs->setDocumentMode(true);
    m_mainTabs->addTab(m_profileView, QStringLiteral("Обследование"));
    m_groupView = new TGroupView(m_mainTabs);
    m_normsView = new TNormsView(m_profileView);
    m_profileView->findChild<QTabWidget *>(QStringLiteral("DetailTabs"))->addTab(m_normsView, QStringLiteral("Нормы"));
    m_mainTabs->addTab(m_groupView, QStringLiteral("Группа"));
    return m_mainTabs;
}

void TReportWindow::OpenFolder(const QString &folder)
{
    m_folders = QStringList{QDir::cleanPath(QFileInfo(folder).absoluteFilePath())};
    Reload();
}

void TReportWindow::AddFolder(const QString &folder)
{
    const QString cleaned = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    if (!m_folders.contains(cleaned))
        m_folders << cleaned;
    Reload();
}

void TReportWindow::Reload()
{
    const QString keep = m_pendingSelection.isEmpty() ? SelectedPath() : m_pendingSelection;
    m_pendingSelection.clear();
    // A folder not made yet (no examination so far) is an empty list, not a refusal.
    QStringList existing;
    QStringList absent;
    for (const QString &folder : m_folders)
        (QFileInfo(folder).isDir() ? existing : absent) << folder;
    m_list->SetRoots(m_folders);
    m_list->SetRecords(existing.isEmpty() ? std::vector<TLoadedRecord>() : LoadRecords(existing));
    m_watch->Watch(m_folders);

    int read = 0;
    int incomplete = 0;
    int refused = 0;
    int copies = 0;
    int sharedCodes = 0;
    int rejected = 0;
    for (int r = 0; r < m_list->rowCount(); ++r)
        rejected += m_list->LevelAt(r) == vlReject ? 1 : 0;
    for (const TLoadedRecord &record : m_list->Records()) {
        copies += static_cast<int>(record.Copies.size() + record.EarlierCopies.size());
        if (!record.SameCode.isEmpty())
            ++sharedCodes;
        if (!record.Ok())
            ++refused;
        else if (!record.Examination->Complete())
            ++incomplete;
        else
            ++read;
    }
    QStringList shown;
    for (const QString &folder : existing)
        shown << QDir::toNativeSeparators(folder);
    QString status;
    if (existing.isEmpty()) {
        QStringList missing;
        for (const QString &folder : absent)
            missing << QDir::toNativeSeparators(folder);
        status = QStringLiteral("%1 %2 пока нет: обследований ещё не было")
                     .arg(missing.size() > 1 ? QStringLiteral("Папок") : QStringLiteral("Папки"),
                          missing.join(QStringLiteral("; ")));
    } else {
        status = QStringLiteral("%1 %2    полных: %3, неполных: %4, отклонённых: %5")
                     .arg(existing.size() > 1 ? QStringLiteral("Папки:") : QStringLiteral("Папка:"),
                          shown.join(QStringLiteral("; ")))
                     .arg(read)
                     .arg(incomplete)
                     .arg(refused);
        if (copies > 0)
            status += QStringLiteral(", копий учтено один раз: %1").arg(copies);
        if (sharedCodes > 0)
            status += QStringLiteral(", с повторённым кодом: %1").arg(sharedCodes);
        status += QStringLiteral("; не интерпретировать: %1").arg(rejected);
        for (const QString &folder : absent)
            status += QStringLiteral("; папки %1 нет").arg(QDir::toNativeSeparators(folder));
    }
    m_folderLabel->setText(status);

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
    ShowGroups();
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
    m_groupView->SetSubject(record && m_profile ? &*record->Examination : nullptr, m_profile ? &*m_profile : nullptr);
    ShowNorms();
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
