#pragma once

#include "report/RecordFolder.h"
#include "profile/Profile.h"

#include <QMainWindow>

#include <functional>
#include <optional>

class QAction;
class QFileSystemWatcher;
class QLabel;
class QLineEdit;
class QPushButton;
class QSortFilterProxyModel;
class QTabWidget;
class QTableView;
class QTableWidget;
class QTimer;
class TChartView;
class TExaminationList;
struct TExport;

// The examiner's window: the examinations of a folder in a list that sorts
// and filters, the selected one's profile beside it, and the exports. The
// folder is watched, so an examination that has just been saved appears.
class TReportWindow : public QMainWindow
{
    Q_OBJECT
public:
    // path: a folder, or a record file whose folder is opened with it selected.
    explicit TReportWindow(const QString &path, QWidget *parent = nullptr);

    QString Folder() const { return m_folder; }
    void OpenFolder(const QString &folder);
    void Reload();

    // Asked for the file an export goes to: title, proposed path, name filter.
    // Empty: cancelled. The file dialog by default; the tests put their own.
    std::function<QString(const QString &, const QString &, const QString &)> AskSavePath;
    // Tells the examiner an export's outcome; a message box by default.
    std::function<void(const QString &)> Tell;

    // Writes an export to `path`; false with the reason told.
    bool Export(const TExport &what, const QString &path);

    QLineEdit *FilterEdit = nullptr;
    QTableView *ExaminationView = nullptr;
    QLabel *HeaderLabel = nullptr;
    QTabWidget *DetailTabs = nullptr;
    QTableWidget *ScoresTable = nullptr;
    QTableWidget *ConsistencyTable = nullptr;
    QLabel *PatternsLabel = nullptr;
    QTableWidget *MatrixOne = nullptr;
    QTableWidget *MatrixTwo = nullptr;
    TChartView *BarsChart = nullptr;
    TChartView *GridChart = nullptr;
    QAction *SemicolonAction = nullptr;

private:
    void BuildMenus();
    QWidget *BuildList();
    QWidget *BuildDetail();
    void ShowSelected();
    void ShowRecord(const TLoadedRecord *record);
    void WatchFolder();
    QPushButton *ExportButton(const TExport &what, QWidget *parent);
    void AskAndExport(const TExport &what);
    QString SelectedPath() const;
    std::vector<TExamination> ChosenExaminations() const;

    QString m_folder;
    QString m_pendingSelection;
    TExaminationList *m_list = nullptr;
    QSortFilterProxyModel *m_filter = nullptr;
    QFileSystemWatcher *m_watcher = nullptr;
    QTimer *m_reloadTimer = nullptr;
    QLabel *m_folderLabel = nullptr;
    std::optional<TLoadedRecord> m_shown;
    std::optional<TProfile> m_profile;
};
