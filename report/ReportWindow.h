#pragma once

#include "profile/Norms.h"
#include "profile/Profile.h"
#include "profile/Verdict.h"
#include "report/Pseudonyms.h"
#include "report/ExaminationList.h"
#include "report/RecordFolder.h"

#include <QElapsedTimer>
#include <QMainWindow>

#include <functional>
#include <optional>

class QAction;
class QCloseEvent;
class QLabel;
class QPrinter;
class QSplitter;
class QTimer;
class QLineEdit;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;
class TExaminationFilter;
class TExaminationList;
class TExaminationSortFilter;
class TFolderLoading;
class TFolderWatch;
class TGroupView;
class TProfileView;
struct TExport;

// The examiner's window: the examinations of one or several folders in a list that sorts
// and filters, the selected one's profile beside it (TProfileView), and the
// exports (ReportWindowExports.cpp). The folder is watched (TFolderWatch), so
// an examination that has just been saved appears. Its widgets are found by
// their object names: FilterEdit, ExaminationView, the profile view's, the
// exports' Name + "Action" and Name + "Button", FormulaGuardAction, AnonymiseAction,
// AddFolderAction, FolderLabel (the status line's folders and counts),
// MainSplitter, PrintAction and PrintButton (where the tool has printing).
// Groups (ReportWindowGroups.cpp): the filter bar over the list
// (GroupFilterButton shows FilterPanel: DateRangeCheck, DateFromEdit,
// DateToEdit, StateCombo, VerdictCombo, PatternEdit, FilterCountLabel), the
// «Группа» menu's GroupAAction, GroupBAction, ClearGroupBAction,
// GroupReportAction, LoadNormsAction, SaveNormsAction, ClearNormsAction, the
// status line's GroupCountLabel (each group's n per part), and the detail's
// MainTabs: the examination (the profile view) and the group view.
class TReportWindow : public QMainWindow
{
    Q_OBJECT
public:
    // path: a folder, or a record file whose folder is opened with it selected.
    explicit TReportWindow(const QString &path, QWidget *parent = nullptr);
    // Several folders at once (a testing room's share and a local folder),
    // each as above; a file's folder is opened, the first file selected.
    explicit TReportWindow(const QStringList &paths, QWidget *parent = nullptr);

    // The first opened folder (exports are proposed beside it), and all of them.
    QString Folder() const { return m_folders.value(0); }
    QStringList Folders() const { return m_folders; }
    // Opens `folder` alone, or beside those already open.
    void OpenFolder(const QString &folder);
    void AddFolder(const QString &folder);
    // Reads the folders again, in the background (TFolderLoading): the rows
    // come as they are read, the status line tells how many of how many, and
    // Loaded is emitted once the list is whole.
    void Reload();
    bool Loading() const;

signals:
    void Loaded();

public:

    // Asked for the file an export goes to: title, proposed path, name filters
    // (";;" between them) and the chosen one, proposed and given back (a CSV's
    // filter names its separator). Empty: cancelled. The file dialog by
    // default; the tests put their own.
    std::function<QString(const QString &, const QString &, const QString &, QString *)> AskSavePath;
    // Asked for the anonymised exports' key file (it may exist or not: made
    // on first use); empty: cancelled. A file dialog by default.
    std::function<QString(const QString &proposed)> AskKeyPath;
    // Tells the examiner an export's outcome; a message box by default.
    std::function<void(const QString &)> Tell;

    // The verdicts' lines: the remembered ones at start (LoadThresholds).
    // SetThresholds judges the list and the shown profile again; the
    // window's menu also remembers them (SaveThresholds).
    const TVerdictThresholds &Thresholds() const;
    void SetThresholds(const TVerdictThresholds &thresholds);
    // Asked for new lines, from the current ones; empty: cancelled. The
    // thresholds' dialog by default; the tests put their own.
    std::function<std::optional<TVerdictThresholds>(const TVerdictThresholds &)> AskThresholds;

    // Writes an export to `path`; false with the reason told.
    bool Export(const TExport &what, const QString &path);
    // The pseudonyms every export applies (TPseudonyms::ApplyAll to the
    // examinations it writes from) while «Обезличить» is on; null when it is off.
    const TPseudonyms *ExportPseudonyms() const;

    // Whether the tool was built with printing (Qt Print Support).
    static bool CanPrint();
#if defined(TORVEL_PRINT_SUPPORT)
    // Asked for the printer, set to the PDF's pages; false: cancelled. The
    // print dialog by default; the tests put their own.
    std::function<bool(QPrinter &)> AskPrinter;
#endif
    // Prints the chosen examinations, the same pages as the PDF; false with the reason told.
    bool Print();

    // Asked for a file to open: title, name filters; empty: cancelled. The
    // file dialog by default; the tests put their own.
    std::function<QString(const QString &, const QString &)> AskOpenPath;
    // The examinations of group A (0) or B (1) as their record files; empty: none.
    QStringList GroupPaths(int group) const;
    // The group report of the groups made to `path`; false with the reason told.
    bool WriteGroupPdf(const QString &path);
    // Loads a norm file (the selected subject is then shown against it) or
    // saves group A's norms; false with the reason told.
    bool LoadNorms(const QString &path);
    bool SaveNorms(const QString &path);
    const std::optional<TNorms> &Norms() const { return m_norms; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void BuildMenus();
    QWidget *BuildList();
    QWidget *BuildDetail();
    void ShowSelected();
    void ShowRecord(const TLoadedRecord *record);
    QString SelectedPath() const;
    void ChangeThresholds();
    // Loading (Reload): the rows read so far, how many, and the whole list.
    void TakeRows(std::vector<TLoadedRecord> records, std::vector<TExaminationList::TJudged> judged);
    void ShowProgress(int read, int total);
    // setRows: the list made whole (merged, flagged); then the columns, the counts and the choice.
    void FinishLoading(const std::function<void()> &setRows, const QStringList &widest);
    void ShowCounts();
    void SelectKept(bool orTheTop);
    // The list's columns as wide as their texts in the first rows shown and in `rows` (paths).
    void SizeColumns(const QStringList &rows);

    // Exporting (ReportWindowExports.cpp).
    QPushButton *ExportButton(const TExport &what, QWidget *parent);
    void AskAndExport(const TExport &what);
    std::vector<const TLoadedRecord *> ChosenRecords() const;
    // The PDF's and the printer's: the rows selected when there are several,
    // else the examination shown; with their profiles.
    void ChooseReports(std::vector<TExamination> &examinations, std::vector<TProfile> &profiles) const;
    // Groups and norms (ReportWindowGroups.cpp).
    QWidget *BuildFilterBar(QWidget *parent);
    void BuildGroupMenu();
    void ApplyCriteria();
    void MakeGroup(int group);
    void ClearGroup(int group);
    void ShowGroups();
    void AskAndWriteGroupPdf();
    void AskAndLoadNorms();
    void AskAndSaveNorms();
    void ClearNorms();
    // The group's examinations that have figures (read, part 1 whole), in the list's order.
    std::vector<const TLoadedRecord *> GroupMembers(int group) const;
    // A group file's writing: false, and the examiner told why, when there is no
    // group (`noGroup`), when `path` names a record the window read (or one of its
    // copies), or when the file cannot be written.
    bool MayWriteGroupFile(bool noGroup, const QString &path);
    bool WriteGroupFile(const QString &path, const QByteArray &bytes);

    // The splitters and the columns as the examiner left them (QSettings).
    void RestoreLayout();
    void SaveLayout() const;

    QStringList m_folders;
    QString m_pendingSelection;
    QString m_keep;                      // the path to select again once it is read
    QStringList m_existing, m_absent;    // of m_folders, as the load began
    bool m_sized = false;                // the columns sized by the first rows of this load
    int m_previewRows = 0;               // rows read before the listing, still in the list
    QElapsedTimer m_progressShown;       // since the status line last told the count
    QTimer *m_progressLater = nullptr;   // tells a count that came too soon after the last
    std::pair<int, int> m_progress;      // the last count: read, total
    TExaminationList *m_list = nullptr;
    TExaminationSortFilter *m_filter = nullptr;
    TFolderLoading *m_loading = nullptr;
    TExaminationFilter *m_criteriaFilter = nullptr; // m_filter itself, with the filter bar's criteria
    TFolderWatch *m_watch = nullptr;
    QLineEdit *m_filterEdit = nullptr;
    QTableView *m_view = nullptr;
    TProfileView *m_profileView = nullptr;
    QChar m_csvSeparator;               // the last chosen in the save dialog; the locale's at first
    QAction *m_formulaGuard = nullptr;
    // «Обезличить»: every export with pseudonyms, by the key chosen when it was turned on.
    QAction *m_anonymise = nullptr;
    std::optional<TPseudonyms> m_pseudonyms;
    QString m_keyPath;
    void ChangeAnonymise(bool on);
    void Anonymise(std::vector<TExamination> &examinations) const;
    QLabel *m_folderLabel = nullptr;
    QSplitter *m_splitter = nullptr;
    std::optional<TLoadedRecord> m_shown;
    std::optional<TProfile> m_profile;
    // Groups A and B as their examinations' record files, so that they outlast a reload.
    QStringList m_groups[2];
    TGroupView *m_groupView = nullptr;
    class TNormsView *m_normsView = nullptr;
    std::optional<TNorms> m_norms;
    QString m_normsFile;
    void ShowNorms();
    class QTabWidget *m_mainTabs = nullptr;
    QWidget *m_filterPanel = nullptr;
    QLabel *m_filterCount = nullptr;
    QLabel *m_groupCount = nullptr; // the groups' n per part, in the status line
};
