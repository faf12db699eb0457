/*
 * Builds the examiner's main window: a filtered, sortable list of examinations on the left, and
 * the chosen examination and the groups on tabs at the right. Reload drives everything: it empties
 * the list, starts the background loader and returns, and the loader's callbacks then bring rows
 * through TakeRows and end in FinishLoading, which settles columns, counts and selection and emits
 * Loaded. The selection is remembered between loads as a file path in m_keep, because row numbers
 * change with each load, sort and filter. ShowRecord turns the current row into a profile and
 * hands it to the views. Thresholds live in the list model, and the layout is saved when the
 * window closes.
 */
#include "report/ReportWindow.h"

#include "platform/QtText.h"
#include "platform/RecordStore.h"
#include "report/Arguments.h"
#include "report/DrawingExports.h"
#include "report/ExaminationFilter.h"
#include "report/ExaminationList.h"
#include "report/Exports.h"
#include "report/FolderLoading.h"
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
#include <QLocale>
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
#include <QTimer>
#include <QVBoxLayout>

#if defined(TORVEL_PRINT_SUPPORT)
#include <QPrintDialog>
#include <QPrinter>
#endif

// One path is a list of one, so both ways of opening the window go through the same set-up.
TReportWindow::TReportWindow(const QString &path, QWidget *parent)
    : TReportWindow(QStringList{path}, parent)
{
}

// The order of the steps matters: the list and its filter come before BuildList, which puts them
// in the view, the loader and the watch come before the first Reload, and the saved layout is
// restored only once the widgets it applies to exist.
TReportWindow::TReportWindow(const QStringList &paths, QWidget *parent)
    : QMainWindow(parent)
{
    UseDrawingExports(); // its menus and buttons write the PDF and the charts too
    setObjectName(QStringLiteral("ReportWindow"));
    setWindowTitle(QStringLiteral("%1 - результаты обследований").arg(Q(SurveyText::ApplicationTitle)));
    AskSavePath = [this](const QString &title, const QString &proposed, const QString &filter, QString *chosen) {
        return QFileDialog::getSaveFileName(this, title, proposed, filter, chosen);
    };
    // An existing key file may be chosen again, so the dialog must not ask whether to overwrite
    // it.
    AskKeyPath = [this](const QString &proposed) {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Файл ключа обезличивания (создаётся, если его нет)"),
                                            proposed, QStringLiteral("Ключ (*.key);;Все файлы (*)"), nullptr,
                                            QFileDialog::DontConfirmOverwrite);
    };
    m_csvSeparator = DefaultCsvSeparator();
    Tell = [this](const QString &text) { QMessageBox::information(this, windowTitle(), text); };
    // Gives nothing when the dialog is dismissed, which ChangeThresholds takes as "leave
    // everything as it was".
    AskThresholds = [this](const TVerdictThresholds &current) -> std::optional<TVerdictThresholds> {
        TThresholdsDialog dialog(current, this);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.Thresholds();
    };
#if defined(TORVEL_PRINT_SUPPORT)
    // The dialog writes the choices straight into the caller's printer; the result only says
    // whether to go on.
    AskPrinter = [this](QPrinter &printer) {
        QPrintDialog dialog(&printer, this);
        dialog.setWindowTitle(QStringLiteral("Печать отчёта"));
        return dialog.exec() == QDialog::Accepted;
    };
#endif

    m_list = new TExaminationList(this);
    // Kept until the status bar has its label, near the end of the constructor, and shown there
    // for 30 seconds.
    QString settingsProblem;
    m_list->SetThresholds(LoadThresholds(&settingsProblem));
    m_criteriaFilter = new TExaminationFilter(m_list, this);
    m_filter = m_criteriaFilter;
    // Column -1 makes the filter look in all columns, so one word finds a code, a name or a date
    // alike.
    m_filter->setFilterKeyColumn(-1);
    m_filter->setFilterCaseSensitivity(Qt::CaseInsensitive);
    // Sorting goes by the model's own sort values, not by the displayed text.
    m_filter->setSortRole(TExaminationList::SortRole);
    m_loading = new TFolderLoading(this);
    m_loading->OnPreview = [this](std::vector<TLoadedRecord> records, std::vector<TExaminationList::TJudged> judged) {
        // Counted before the move below, which leaves the vector without its rows. A count above
        // zero tells OnRows that the list holds preview rows to be dropped.
        m_previewRows = static_cast<int>(records.size());
        TakeRows(std::move(records), std::move(judged));
    };
    m_loading->OnRows = [this](std::vector<TLoadedRecord> records, std::vector<TExaminationList::TJudged> judged) {
        if (m_previewRows > 0) {
            // The first rows read before the listing go; this batch has them in their places.
            m_previewRows = 0;
            // The choice is read from the view, so it must be taken before BeginLoading empties
            // the list; TakeRows selects it again once its row is back.
            if (const QString chosen = SelectedPath(); !chosen.isEmpty())
                m_keep = chosen;
            m_list->BeginLoading();
        }
        TakeRows(std::move(records), std::move(judged));
    };
    // A total of zero or less reserves nothing: Reload itself passes -1 while the number of files
    // is not known yet.
    m_loading->OnProgress = [this](int read, int total) {
        if (total > 0)
            m_list->ReserveRows(static_cast<std::size_t>(total)); // once: again, it is nothing
        ShowProgress(read, total);
    };
    // The rows are already in the list at this point, so only the marks for shared codes are added
    // before the load is closed.
    m_loading->OnSharedCodes = [this](const std::vector<std::pair<int, QStringList>> &sharedCodes, const QStringList &widest) {
        FinishLoading([&] { m_list->SetSharedCodes(sharedCodes); }, widest);
    };
    // The folders walked for the watch on the loading thread too.
    m_loading->OnWatch = [this](const QStringList &paths) { m_watch->WatchPaths(paths); };
    // This ending replaces the rows as a whole. The lambda may move from the parameters because
    // FinishLoading calls it exactly once and before it returns.
    m_loading->OnFinished = [this](std::vector<TLoadedRecord> records, std::vector<TExaminationList::TJudged> judged,
                                   const QStringList &widest) {
        FinishLoading([&] { m_list->SetLoadedRecords(std::move(records), std::move(judged)); }, widest);
    };
    // Shows a count that ShowProgress held back. The clock is invalidated first, or the repeated
    // call could be held back again; m_progress by then has the newest count, not the one that
    // started the timer.
    m_progressLater = new QTimer(this);
    m_progressLater->setSingleShot(true);
    connect(m_progressLater, &QTimer::timeout, this, [this] {
        m_progressShown.invalidate();
        if (Loading())
            ShowProgress(m_progress.first, m_progress.second);
    });
    m_watch = new TFolderWatch(this);
    // A change in the watched folders is answered with a full reload, which keeps the selected
    // examination by its path.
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
    // Possible only after BuildDetail, which creates the profile view. From here on SetThresholds
    // keeps the list and the view on the same values.
    m_profileView->SetThresholds(m_list->Thresholds());
    m_folderLabel = new QLabel(this);
    m_folderLabel->setObjectName(QStringLiteral("FolderLabel"));
    m_folderLabel->setTextFormat(Qt::PlainText);
    statusBar()->addWidget(m_folderLabel, 1);
    if (!settingsProblem.isEmpty())
        statusBar()->showMessage(settingsProblem, 30000);
    // As large as the tables want, within the screen.
    QSize size(1280, 800);
    // Example: with 1024 x 768 available, 95 % is about 973 x 730, and the window takes that
    // instead of 1280 x 800.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() * 0.95);
    resize(size);
    // The list a quarter of the width, the profile the rest, until the examiner moves them.
    m_splitter->setSizes({size.width() / 4, size.width() * 3 / 4});
    // Comes after the default sizes so that a saved splitter position wins over them; with nothing
    // saved the defaults stay.
    RestoreLayout();
    // Sized by the window from a sample of rows (SizeColumns), not by Qt from every row.
    m_view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // Set once more after RestoreLayout, since a saved header state carries this setting and the
    // resize modes too.
    m_view->horizontalHeader()->setStretchLastSection(true);

    // A file stands for its folder, and the first file given is the one to select after loading.
    // Example: the arguments /data/a.txt and /data give the single folder /data, with a.txt
    // selected. A path that is no file is kept as a folder even if it does not exist; Reload sorts
    // those out.
    for (const QString &path : paths) {
        const QFileInfo info(path);
        if (info.isFile() && m_pendingSelection.isEmpty())
            m_pendingSelection = info.filePath();
        // Absolute and cleaned, as in OpenFolder and AddFolder, so that the same folder written in
        // two ways is found by contains and listed once.
        const QString folder = QDir::cleanPath(QFileInfo(info.isFile() ? info.path() : path).absoluteFilePath());
        if (!m_folders.contains(folder))
            m_folders << folder;
    }
    // Last, because a load with no existing folder runs to its end inside this call and touches
    // the list, the views and the status label.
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
        // The action holds a reference to the table's entry, not a copy, so the table behind
        // Exports() must outlive the window.
        QAction *action = exports->addAction(Q(what.MenuText), this, [this, &what] { AskAndExport(what); });
        action->setObjectName(QLatin1String(what.Name) + QStringLiteral("Action"));
    }
    exports->addSeparator();
    // On for spreadsheets; off for statistics programs, where a code "+7" must stay "+7".
    m_formulaGuard = exports->addAction(QStringLiteral("CSV: апостроф перед =, +, -, @ (защита от формул)"));
    m_formulaGuard->setObjectName(QStringLiteral("FormulaGuardAction"));
    m_formulaGuard->setCheckable(true);
    m_formulaGuard->setChecked(true);
    // Off at start and, like the formula guard, not remembered past the window; turned on, it
    // asks for the key file once per window.
    m_anonymise = exports->addAction(QStringLiteral("Обезличить: псевдонимы вместо кодов, без фамилий и путей..."));
    m_anonymise->setObjectName(QStringLiteral("AnonymiseAction"));
    m_anonymise->setCheckable(true);
    connect(m_anonymise, &QAction::toggled, this, &TReportWindow::ChangeAnonymise);
}

// Needs m_filter, to which both the view and the filter line are connected here.
QWidget *TReportWindow::BuildList()
{
    auto *pane = new QWidget(this);
    auto *layout = new QVBoxLayout(pane);
    m_filterEdit = new QLineEdit(pane);
    m_filterEdit->setObjectName(QStringLiteral("FilterEdit"));
    m_filterEdit->setPlaceholderText(QStringLiteral("Отбор: код, фамилия, дата, состояние..."));
    m_filterEdit->setClearButtonEnabled(true);
    // The typed text is matched as it stands, so a dot or a bracket has no special meaning.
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
    // Must follow setModel, which gives the view a new selection model; a connection made earlier
    // would hang on the old one. ShowSelected ignores the signal's indexes and asks the view for
    // its current row.
    connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TReportWindow::ShowSelected);

    // Three to a row, so that the list stays as narrow as the workstation's screen needs.
    auto *buttons = new QGridLayout;
    // Counts only the buttons placed, so the skipped one-examination exports leave no gaps.
    // Example: the fourth button has placed = 3 and goes to row 1, column 0.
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
    // Walks the table backwards, so the entry at its end gets the leftmost button after the
    // stretch.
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
    // The norms become a tab inside the profile view, found by object name: if DetailTabs is
    // renamed there, it must be renamed here too.
    m_profileView->findChild<QTabWidget *>(QStringLiteral("DetailTabs"))->addTab(m_normsView, QStringLiteral("Нормы"));
    m_mainTabs->addTab(m_groupView, QStringLiteral("Группа"));
    return m_mainTabs;
}

// Replaces all opened folders by this one; AddFolder keeps them and appends.
void TReportWindow::OpenFolder(const QString &folder)
{
    m_folders = QStringList{QDir::cleanPath(QFileInfo(folder).absoluteFilePath())};
    Reload();
}

void TReportWindow::AddFolder(const QString &folder)
{
    const QString cleaned = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    // A folder already open is not listed twice, but the reload below still happens.
    if (!m_folders.contains(cleaned))
        m_folders << cleaned;
    Reload();
}

// Returns while the files are still being read, unless no folder exists: then the list is final,
// and Loaded is emitted before the return.
void TReportWindow::Reload()
{
    // Read before BeginLoading empties the list and the selection with it. A file named at the
    // start goes before the current row, and only for one load, as it is cleared next.
    m_keep = m_pendingSelection.isEmpty() ? SelectedPath() : m_pendingSelection;
    m_pendingSelection.clear();
    // A folder not made yet (no examination so far) is an empty list, not a refusal.
    m_existing.clear();
    m_absent.clear();
    for (const QString &folder : m_folders)
        (QFileInfo(folder).isDir() ? m_existing : m_absent) << folder;
    // Makes the first batch of rows size the columns again.
    m_sized = false;
    m_previewRows = 0;
    m_list->SetRoots(m_folders);
    m_list->BeginLoading();
    if (m_existing.isEmpty()) {
        // A load still running for the earlier folders must not add its rows to a list that is to
        // stay empty.
        m_loading->Cancel();
        m_watch->Watch(m_folders);
        FinishLoading([] {}, {});
        return;
    }
    // Takes the thresholds from the list, so SetThresholds has to store new ones there before it
    // calls Reload.
    m_loading->Start(m_existing, m_folders, m_list->Thresholds());
    // The total of -1 means that the files are still being listed, and the label says so instead
    // of showing a count.
    ShowProgress(0, -1);
}

bool TReportWindow::Loading() const
{
    return m_loading->Running();
}

// Adds one batch while loading goes on. The kept examination is selected when its batch arrives,
// but the top row is never taken in its place here, since the wanted one may still be on its way.
void TReportWindow::TakeRows(std::vector<TLoadedRecord> records, std::vector<TExaminationList::TJudged> judged)
{
    m_list->AppendRecords(std::move(records), std::move(judged));
    // Only the first batch sizes the columns, so they do not jump with each later one;
    // FinishLoading sizes them a last time, with the longest texts known.
    if (!m_sized) {
        m_sized = true;
        SizeColumns({});
    }
    // The examination to show again, as soon as it is there.
    if (!m_keep.isEmpty() && !m_view->currentIndex().isValid())
        SelectKept(false);
}

void TReportWindow::ShowProgress(int read, int total)
{
    // A few times a second is enough for the eye (a label's new text lays
    // the status bar out again): a count that comes sooner is shown a little later.
    constexpr int ProgressEveryMs = 150;
    // Stored even when the display is put off, so that the timer shows the latest count.
    m_progress = {read, total};
    // The first and the last count are shown at once; only those between them wait. Example: if
    // the label changed 40 ms ago, the timer is set for the remaining 110 ms.
    if (read > 0 && read < total && m_progressShown.isValid() && m_progressShown.elapsed() < ProgressEveryMs) {
        // A timer already running is left alone; restarting it for each count would put the
        // display off as long as counts kept coming.
        if (!m_progressLater->isActive())
            m_progressLater->start(static_cast<int>(ProgressEveryMs - m_progressShown.elapsed()));
        return;
    }
    m_progressLater->stop();
    m_progressShown.start();
    QStringList shown;
    for (const QString &folder : m_existing)
        shown << QDir::toNativeSeparators(folder);
    const QString where = QStringLiteral("%1 %2    ").arg(m_existing.size() > 1 ? QStringLiteral("Папки:") : QStringLiteral("Папка:"),
                                                          shown.join(QStringLiteral("; ")));
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    if (total < 0)
        m_folderLabel->setText(where + QStringLiteral("Читается список файлов..."));
    else
        m_folderLabel->setText(where + QStringLiteral("Загружено %1 из %2").arg(russian.toString(read), russian.toString(total)));
}

// The common end of every load: setRows puts in place whatever is still to be set, and the
// selection, columns, counts and views are then brought in line with the final list.
void TReportWindow::FinishLoading(const std::function<void()> &setRows, const QStringList &widest)
{
    // A held-back progress text would otherwise appear later and overwrite the counts in the same
    // label.
    m_progressLater->stop();
    // The examiner's choice while the rows came, else the one to keep.
    if (const QString chosen = SelectedPath(); !chosen.isEmpty())
        m_keep = chosen;
    // Runs after the selection was read, because it may replace the rows and lose the current one.
    setRows();
    SizeColumns(widest);
    ShowCounts();
    SelectKept(true);
    if (m_view->currentIndex().isValid())
        m_view->scrollTo(m_view->currentIndex());
    ShowGroups();
    // ShowSelected is called even if the current row did not change and so sent no signal: the
    // record behind it may be new.
    if (!m_view->currentIndex().isValid())
        ShowRecord(nullptr);
    else
        ShowSelected();
    // Comes last, so that a receiver finds the list, the selection and the views settled.
    emit Loaded();
}

// Example: with 1000 rows shown and 3 paths given, at most 203 rows are measured for each column
// instead of 1000.
void TReportWindow::SizeColumns(const QStringList &rows)
{
    // As QHeaderView::ResizeToContents sizes them, but from the first rows
    // shown and the rows of the longest texts alone, not from every row.
    constexpr int SampleRows = 200;
    QHeaderView *header = m_view->horizontalHeader();
    QList<int> sample;
    for (int row = 0; row < std::min(SampleRows, m_filter->rowCount()); ++row)
        sample << row;
    for (const QString &path : rows) {
        // A row hidden by the filter has no valid index in it and is left out, as nobody sees its
        // text.
        const QModelIndex at = m_filter->mapFromSource(m_list->index(m_list->RowOfPath(path), 0));
        if (at.isValid())
            sample << at.row();
    }
    const int grid = m_view->showGrid() ? 1 : 0;
    for (int column = 0; column < TExaminationList::ColumnCount; ++column) {
        if (header->isSectionHidden(column))
            continue;
        // Starts from the header's own need, so that a column of short values still shows its
        // title.
        int width = header->sectionSizeHint(column);
        for (const int row : sample)
            width = std::max(width, m_view->sizeHintForIndex(m_filter->index(row, column)).width() + grid);
        header->resizeSection(column, width);
    }
}

// Each listed record counts as exactly one of refused, incomplete or complete. The copies, the
// shared codes and the rows judged not to be interpreted are counted across these three, so the
// figures do not add up to the number of rows.
void TReportWindow::ShowCounts()
{
    const QStringList &existing = m_existing;
    const QStringList &absent = m_absent;
    int read = 0;
    int incomplete = 0;
    int refused = 0;
    int copies = 0;
    int sharedCodes = 0;
    int rejected = 0;
    for (int r = 0; r < m_list->rowCount(); ++r)
        rejected += m_list->LevelAt(r) == vlReject ? 1 : 0;
    for (const TLoadedRecord &record : m_list->Records()) {
        // Counts the files folded into this row: two copies and one earlier save add 3.
        copies += static_cast<int>(record.Copies.size() + record.EarlierCopies.size());
        if (!record.SameCode.isEmpty())
            ++sharedCodes;
        // Refusal is tested first, because a refused record holds no examination to ask for
        // completeness.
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
}

// Selects the row of m_keep. The top row is taken only if asked for and if there is nothing to
// keep: a kept examination that is gone from the list is not replaced by another one.
void TReportWindow::SelectKept(bool orTheTop)
{
    if (m_view->currentIndex().isValid() && SelectedPath() == m_keep)
        return; // so, with the rows the examiner chose beside it
    const int row = m_list->RowOfPath(m_keep);
    if (row >= 0) {
        const QModelIndex index = m_filter->mapFromSource(m_list->index(row, 0));
        m_view->selectionModel()->setCurrentIndex(
            index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    // Nothing chosen yet: the examination at the top of the list (the newest at first).
    if (orTheTop && !m_view->currentIndex().isValid() && m_keep.isEmpty() && m_filter->rowCount() > 0)
        m_view->selectionModel()->setCurrentIndex(
            m_filter->index(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// The path of the current row, empty when there is none. It is what identifies an examination
// across reloads.
QString TReportWindow::SelectedPath() const
{
    const QModelIndex current = m_view->currentIndex();
    return current.isValid() ? current.data(TExaminationList::PathRole).toString() : QString();
}

// The view's rows are those of the sorted and filtered proxy, so the row is mapped back before the
// list is asked for its record.
void TReportWindow::ShowSelected()
{
    const QModelIndex current = m_view->currentIndex();
    ShowRecord(current.isValid() ? m_list->RecordAt(m_filter->mapToSource(current).row()) : nullptr);
}

void TReportWindow::ShowRecord(const TLoadedRecord *record)
{
    // Both are cleared first, so that a null or refused record leaves nothing of the examination
    // shown before. m_shown is a copy, as the list's own records can be replaced by a reload.
    m_shown.reset();
    m_profile.reset();
    if (record)
        m_shown = *record;
    // A part 1 without all its answers has no profile; the view shows its answers.
    if (record && record->Ok() && record->Examination->PartOneWhole())
        m_profile = BuildProfile(*record->Examination, record->Journal ? &*record->Journal : nullptr);
    m_profileView->Show(record, m_profile ? &*m_profile : nullptr);
    // The group view gets a subject only together with a profile; a profile exists only for a
    // record that was read, so the examination is there to be pointed to.
    m_groupView->SetSubject(record && m_profile ? &*record->Examination : nullptr, m_profile ? &*m_profile : nullptr);
    ShowNorms();
}

const TVerdictThresholds &TReportWindow::Thresholds() const
{
    return m_list->Thresholds();
}

void TReportWindow::SetThresholds(const TVerdictThresholds &thresholds)
{
    // Set before the check for a running load, because Reload hands the list's thresholds to the
    // loader.
    m_list->SetThresholds(thresholds);
    m_profileView->SetThresholds(thresholds);
    // A load under way judged by the old lines: it starts again.
    if (Loading()) {
        Reload();
        return;
    }
    // The status line's count of parts not to be interpreted, and the shown profile, by the new lines.
    ShowCounts();
    // Builds the profile again and shows it, though the selected row is the same.
    ShowSelected();
}

void TReportWindow::ChangeThresholds()
{
    const std::optional<TVerdictThresholds> chosen = AskThresholds(Thresholds());
    if (!chosen)
        return;
    // An empty text means that the values are acceptable. Otherwise the examiner is told why, and
    // nothing is saved or applied.
    if (const std::string problem = ThresholdsProblem(*chosen); !problem.empty()) {
        Tell(Q(problem));
        return;
    }
    SaveThresholds(*chosen);
    SetThresholds(*chosen);
}

namespace {

// Beside the thresholds (ReportSettings), in the same format.
QSettings LayoutSettings()
{
    // Built in the return statement because QSettings cannot be copied; a named local returned
    // from here would not compile.
    return QSettings(QSettings::defaultFormat(), QSettings::UserScope, Q(SurveyText::ApplicationTitle),
                     QStringLiteral("torvel12-report"));
}

} // namespace

void TReportWindow::RestoreLayout()
{
    const QSettings settings = LayoutSettings();
    // With nothing saved this gets an empty array, which restoreState turns down, leaving the
    // default sizes.
    m_splitter->restoreState(settings.value(QStringLiteral("window/splitter")).toByteArray());
    m_profileView->RestoreChartSplitter(settings.value(QStringLiteral("window/chartSplitter")).toByteArray());
    // Brings back the sort column, the order of the columns and the hidden ones. The widths are
    // worked out anew by SizeColumns as rows arrive.
    const QByteArray list = settings.value(QStringLiteral("window/listColumns")).toByteArray();
    if (!list.isEmpty())
        m_view->horizontalHeader()->restoreState(list);
    QList<int> widths;
    for (const QVariant &width : settings.value(QStringLiteral("window/scoreColumns")).toList()) {
        // A stored value that is not a number converts to 0 and is left out with the zero and
        // negative ones.
        if (width.toInt() > 0)
            widths << width.toInt();
    }
    m_profileView->SetScoreColumnWidths(widths);
}

// Writes the same keys that RestoreLayout reads; a key changed in one must be changed in the
// other.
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

// Reached from the Exit menu item as well, since that calls close. The load is cancelled first, so
// that no more rows are asked for while the window goes.
void TReportWindow::closeEvent(QCloseEvent *event)
{
    m_loading->Cancel();
    SaveLayout();
    QMainWindow::closeEvent(event);
}
