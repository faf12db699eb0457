#include "report/ReportWindow.h"

#include "platform/RecordStore.h"
#include "report/Charts.h"
#include "report/Exports.h"
#include "report/ExaminationList.h"
#include "report/OutputFile.h"
#include "report/ProfileTexts.h"
#include "survey/SurveyTexts.h"

#include <QDir>
#include <QDirIterator>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemWatcher>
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
#include <QScrollArea>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QTableWidget *MakeTable(QWidget *parent, const char *name)
{
    auto *table = new QTableWidget(parent);
    table->setObjectName(QLatin1String(name));
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setWordWrap(true);
    table->verticalHeader()->setVisible(false);
    return table;
}

void Fill(QTableWidget *table, const QStringList &header, const std::vector<QStringList> &rows)
{
    table->clear();
    table->setColumnCount(static_cast<int>(header.size()));
    table->setRowCount(static_cast<int>(rows.size()));
    table->setHorizontalHeaderLabels(header);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (qsizetype c = 0; c < rows[r].size() && c < header.size(); ++c) {
            auto *item = new QTableWidgetItem(rows[r][c]);
            if (c > 0 || header.size() > 3)
                item->setTextAlignment(Qt::AlignCenter);
            table->setItem(static_cast<int>(r), static_cast<int>(c), item);
        }
    }
}

// Numbers as wide as they need; one column of text (every column: -1) takes
// the rest and wraps, and the rows grow with it.
void FitColumns(QTableWidget *table, int textColumn)
{
    QHeaderView *header = table->horizontalHeader();
    for (int c = 0; c < table->columnCount(); ++c)
        header->setSectionResizeMode(c, c == textColumn || textColumn < 0 ? QHeaderView::Stretch
                                                                          : QHeaderView::ResizeToContents);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
}

QLabel *PlainLabel(QWidget *parent, const char *name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText); // stored names are shown as text, never as markup
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

} // namespace

TReportWindow::TReportWindow(const QString &path, QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("ReportWindow"));
    setWindowTitle(QStringLiteral("%1 - результаты обследований").arg(Q(SurveyText::ApplicationTitle)));
    AskSavePath = [this](const QString &title, const QString &proposed, const QString &filter) {
        return QFileDialog::getSaveFileName(this, title, proposed, filter);
    };
    Tell = [this](const QString &text) { QMessageBox::information(this, windowTitle(), text); };

    m_list = new TExaminationList(this);
    m_filter = new QSortFilterProxyModel(this);
    m_filter->setSourceModel(m_list);
    m_filter->setFilterKeyColumn(-1);
    m_filter->setFilterCaseSensitivity(Qt::CaseInsensitive);
    m_filter->setSortRole(TExaminationList::SortRole);
    m_watcher = new QFileSystemWatcher(this);
    m_reloadTimer = new QTimer(this);
    m_reloadTimer->setSingleShot(true);
    m_reloadTimer->setInterval(250); // a save renames a file; wait for the folder to settle
    connect(m_reloadTimer, &QTimer::timeout, this, &TReportWindow::Reload);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, m_reloadTimer, qOverload<>(&QTimer::start));

    BuildMenus();
    auto *splitter = new QSplitter(this);
    splitter->addWidget(BuildList());
    splitter->addWidget(BuildDetail());
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({430, 850});
    setCentralWidget(splitter);
    m_folderLabel = new QLabel(this);
    m_folderLabel->setTextFormat(Qt::PlainText);
    statusBar()->addWidget(m_folderLabel, 1);
    // As large as the tables want, within the screen.
    QSize size(1280, 800);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() * 0.95);
    resize(size);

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
    file->addSeparator();
    file->addAction(QStringLiteral("&Выход"), QKeySequence::Quit, this, &QWidget::close);

    QMenu *exports = menuBar()->addMenu(QStringLiteral("&Выгрузка"));
    for (const TExport &what : Exports()) {
        QAction *action = exports->addAction(Q(what.MenuText), this, [this, &what] { AskAndExport(what); });
        action->setObjectName(QLatin1String(what.Name) + QStringLiteral("Action"));
    }
    exports->addSeparator();
    SemicolonAction = exports->addAction(QStringLiteral("Разделитель CSV «;» и десятичная запятая"));
    SemicolonAction->setCheckable(true);
}

QWidget *TReportWindow::BuildList()
{
    auto *pane = new QWidget(this);
    auto *layout = new QVBoxLayout(pane);
    FilterEdit = new QLineEdit(pane);
    FilterEdit->setObjectName(QStringLiteral("FilterEdit"));
    FilterEdit->setPlaceholderText(QStringLiteral("Отбор: код, фамилия, дата, состояние..."));
    FilterEdit->setClearButtonEnabled(true);
    connect(FilterEdit, &QLineEdit::textChanged, m_filter, &QSortFilterProxyModel::setFilterFixedString);

    ExaminationView = new QTableView(pane);
    ExaminationView->setObjectName(QStringLiteral("ExaminationView"));
    ExaminationView->setModel(m_filter);
    ExaminationView->setSortingEnabled(true);
    ExaminationView->sortByColumn(TExaminationList::colDate, Qt::DescendingOrder);
    ExaminationView->setSelectionBehavior(QAbstractItemView::SelectRows);
    ExaminationView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ExaminationView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ExaminationView->verticalHeader()->setVisible(false);
    ExaminationView->horizontalHeader()->setStretchLastSection(true);
    ExaminationView->setWordWrap(false);
    ExaminationView->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    ExaminationView->horizontalHeader()->setStretchLastSection(true);
    connect(ExaminationView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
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
    layout->addWidget(FilterEdit);
    layout->addWidget(ExaminationView, 1);
    layout->addLayout(buttons);
    return pane;
}

QWidget *TReportWindow::BuildDetail()
{
    auto *pane = new QWidget(this);
    auto *layout = new QVBoxLayout(pane);
    HeaderLabel = PlainLabel(pane, "HeaderLabel");
    DetailTabs = new QTabWidget(pane);
    DetailTabs->setObjectName(QStringLiteral("DetailTabs"));

    auto *scores = new QWidget(DetailTabs);
    auto *scoresLayout = new QVBoxLayout(scores);
    ScoresTable = MakeTable(scores, "ScoresTable");
    auto *note = PlainLabel(scores, "ScoreNote");
    note->setText(Text(ScoreNote()));
    scoresLayout->addWidget(ScoresTable, 1);
    scoresLayout->addWidget(note);
    DetailTabs->addTab(scores, QStringLiteral("Баллы и различия"));

    auto *charts = new QWidget(DetailTabs);
    auto *chartsLayout = new QGridLayout(charts);
    BarsChart = new TChartView(TChartKind::Bars, charts);
    GridChart = new TChartView(TChartKind::Grid, charts);
    auto *key = PlainLabel(charts, "FactorKey");
    QStringList keyLines;
    for (int f = 1; f <= ProfileFactors; ++f)
        keyLines << QStringLiteral("%1. %2").arg(f).arg(FactorText(f));
    key->setText(keyLines.join(QLatin1Char('\n')));
    chartsLayout->addWidget(BarsChart, 0, 0, 1, 2);
    chartsLayout->addWidget(GridChart, 1, 0);
    auto *keyScroll = new QScrollArea(charts);
    keyScroll->setWidget(key);
    keyScroll->setWidgetResizable(true);
    keyScroll->setFrameShape(QFrame::NoFrame);
    chartsLayout->addWidget(keyScroll, 1, 1);
    chartsLayout->setColumnStretch(0, 1);
    chartsLayout->setColumnStretch(1, 1);
    DetailTabs->addTab(charts, QStringLiteral("Графики"));

    auto *consistency = new QWidget(DetailTabs);
    auto *consistencyLayout = new QVBoxLayout(consistency);
    ConsistencyTable = MakeTable(consistency, "ConsistencyTable");
    PatternsLabel = PlainLabel(consistency, "PatternsLabel");
    consistencyLayout->addWidget(ConsistencyTable, 1);
    consistencyLayout->addWidget(PatternsLabel);
    DetailTabs->addTab(consistency, QStringLiteral("Согласованность"));

    auto *matrices = new QWidget(DetailTabs);
    auto *matricesLayout = new QHBoxLayout(matrices);
    MatrixOne = MakeTable(matrices, "MatrixOne");
    MatrixTwo = MakeTable(matrices, "MatrixTwo");
    matricesLayout->addWidget(MatrixOne);
    matricesLayout->addWidget(MatrixTwo);
    DetailTabs->addTab(matrices, QStringLiteral("Матрицы"));

    // The one-examination exports, last in the table first.
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (auto what = Exports().rbegin(); what != Exports().rend(); ++what) {
        if (what->OneExamination)
            buttons->addWidget(ExportButton(*what, pane));
    }

    layout->addWidget(HeaderLabel);
    layout->addWidget(DetailTabs, 1);
    layout->addLayout(buttons);
    ShowRecord(nullptr);
    return pane;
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
    WatchFolder();

    int read = 0;
    int incomplete = 0;
    int refused = 0;
    for (const TLoadedRecord &record : m_list->Records()) {
        if (!record.Ok())
            ++refused;
        else if (!record.Examination->Complete())
            ++incomplete;
        else
            ++read;
    }
    m_folderLabel->setText(exists ? QStringLiteral("Папка: %1    полных: %2, неполных: %3, отклонённых: %4")
                                        .arg(QDir::toNativeSeparators(m_folder))
                                        .arg(read)
                                        .arg(incomplete)
                                        .arg(refused)
                                  : QStringLiteral("Папки %1 пока нет: обследований ещё не было")
                                        .arg(QDir::toNativeSeparators(m_folder)));

    const int row = m_list->RowOfPath(keep);
    if (row >= 0) {
        const QModelIndex index = m_filter->mapFromSource(m_list->index(row, 0));
        ExaminationView->selectionModel()->setCurrentIndex(
            index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    // Nothing chosen yet: the examination at the top of the list (the newest at first).
    if (!ExaminationView->currentIndex().isValid() && keep.isEmpty() && m_filter->rowCount() > 0)
        ExaminationView->selectionModel()->setCurrentIndex(
            m_filter->index(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (!ExaminationView->currentIndex().isValid())
        ShowRecord(nullptr);
    else
        ShowSelected();
}

// The folder and every subfolder, since records are read from all of them.
void TReportWindow::WatchFolder()
{
    const QStringList watched = m_watcher->directories();
    if (!watched.isEmpty())
        m_watcher->removePaths(watched);
    if (!QFileInfo(m_folder).isDir()) {
        // Not there yet (no examination so far): watch the nearest folder above it.
        QString above = QFileInfo(m_folder).path();
        while (!QFileInfo(above).isDir() && above != QFileInfo(above).path())
            above = QFileInfo(above).path();
        if (QFileInfo(above).isDir())
            m_watcher->addPath(above);
        return;
    }
    QStringList folders{m_folder};
    QDirIterator it(m_folder, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        folders << it.next();
    m_watcher->addPaths(folders);
}

QString TReportWindow::SelectedPath() const
{
    const QModelIndex current = ExaminationView->currentIndex();
    return current.isValid() ? current.data(TExaminationList::PathRole).toString() : QString();
}

void TReportWindow::ShowSelected()
{
    const QModelIndex current = ExaminationView->currentIndex();
    ShowRecord(current.isValid() ? m_list->RecordAt(m_filter->mapToSource(current).row()) : nullptr);
}

void TReportWindow::ShowRecord(const TLoadedRecord *record)
{
    m_shown.reset();
    m_profile.reset();
    if (record)
        m_shown = *record;
    DetailTabs->setEnabled(record && record->Ok());
    if (!record || !record->Ok()) {
        HeaderLabel->setText(record ? QStringLiteral("Файл не прочитан.\n") + record->Refusal
                                    : QStringLiteral("Выберите обследование в списке."));
        for (QTableWidget *table : {ScoresTable, ConsistencyTable, MatrixOne, MatrixTwo}) {
            table->clear();
            table->setRowCount(0);
            table->setColumnCount(0);
        }
        PatternsLabel->clear();
        BarsChart->SetData(std::nullopt);
        GridChart->SetData(std::nullopt);
        return;
    }

    const TExamination &examination = *record->Examination;
    m_profile = BuildProfile(examination, record->Journal ? &*record->Journal : nullptr);
    const TProfile &profile = *m_profile;

    const TProfileText text = BuildProfileText(examination, profile);

    QStringList header;
    for (const TLabelledText &field : text.Header)
        header << Q(field.Label) + QStringLiteral(": ") + Q(field.Value);
    QString headerText = header.mid(0, 4).join(QStringLiteral("    ")) + QLatin1Char('\n')
                         + header.mid(4).join(QStringLiteral("    "));
    if (!record->JournalRefusal.isEmpty())
        headerText += QLatin1Char('\n') + NoAnswerTimesText(record->JournalRefusal);
    HeaderLabel->setText(headerText);

    const QStringList columns = Heads(text.Scores);
    Fill(ScoresTable, columns, Cells(text.Scores));
    for (int r = 0; r < ScoresTable->rowCount(); ++r) {
        QTableWidgetItem *factor = ScoresTable->item(r, static_cast<int>(columns.size()) - 1);
        factor->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        factor->setToolTip(factor->text());
    }
    FitColumns(ScoresTable, ScoresTable->columnCount() - 1);

    Fill(ConsistencyTable, Heads(text.Consistency), Cells(text.Consistency));
    FitColumns(ConsistencyTable, -1);

    QStringList patterns;
    for (const TPartLines &part : text.Patterns)
        patterns << Q(part.Part) + QStringLiteral(": ") + Texts(part.Lines).join(QStringLiteral("; "));
    patterns << Texts(text.Comparison);
    PatternsLabel->setText(patterns.join(QLatin1Char('\n')));

    const auto fillMatrix = [](QTableWidget *table, const TProfileTable *matrix) {
        if (!matrix) {
            Fill(table, {QStringLiteral("Часть 2 не пройдена")}, {});
            return;
        }
        Fill(table, Heads(*matrix), Cells(*matrix));
        table->resizeColumnsToContents();
    };
    fillMatrix(MatrixOne, &text.Matrices.front());
    fillMatrix(MatrixTwo, text.Matrices.size() > 1 ? &text.Matrices[1] : nullptr);

    const TShareChartData chart = ChartDataOf(profile);
    BarsChart->SetData(chart);
    GridChart->SetData(chart);
}

std::vector<TExamination> TReportWindow::ChosenExaminations() const
{
    std::vector<TExamination> chosen;
    const QModelIndexList rows = ExaminationView->selectionModel()->selectedRows();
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
        Tell(QStringLiteral("Выберите в списке прочитанное обследование."));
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
    for (const TLoadedRecord &record : m_list->Records())
        source.Inputs << record.Path;
    if (NamesAnInput(path, source.Inputs)) {
        Tell(KeptRecordText(path));
        return false;
    }
    if (what.OneExamination) {
        if (!(m_shown && m_shown->Ok() && m_profile)) {
            Tell(QStringLiteral("Выберите в списке прочитанное обследование."));
            return false;
        }
        source.Examination = &*m_shown->Examination;
        source.Profile = &*m_profile;
    } else {
        source.Examinations = ChosenExaminations();
        source.Separator = SemicolonAction->isChecked() ? QLatin1Char(';') : QLatin1Char(',');
    }
    QString error;
    const bool ok = what.Write(path, source, error);
    if (!ok)
        Tell(error);
    return ok;
}
