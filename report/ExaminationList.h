#pragma once

#include "profile/Profile.h"
#include "profile/Verdict.h"
#include "report/RecordFolder.h"

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>

#include <optional>
#include <vector>

// The examinations of the opened folders for the list: one row per
// examination (its copies in the row's file column), read or refused.
// Sorting uses SortRole: the registration's moment for the date, the
// verdict's level (then the moment) for the verdict. The verdict column is
// the worse of the parts' verdicts, a badge in its colours with the reasons in
// its tooltip; a refused file, or one whose part 1 lacks answers, has none.
class TExaminationList : public QAbstractTableModel
{
    Q_OBJECT
public:
    // The verdict stands fourth, after the code, so that it is in view however
    // narrow the list is; the workstation stands before the state.
    enum TColumn { colDate, colStart, colCode, colVerdict, colName, colWorkstation, colState, colFile, ColumnCount };
    static constexpr int SortRole = Qt::UserRole;
    static constexpr int PathRole = Qt::UserRole + 1;

    using QAbstractTableModel::QAbstractTableModel;

    // The opened folders, of which each file's workstation is told.
    void SetRoots(const QStringList &roots);
    // What the list keeps beside each record: its profile and verdict.
    struct TJudged
    {
        std::optional<TProfile> Profile; // for a record that was read
        TVerdictLevel Level = vlInterpret;
        QString Reasons;                 // per part, the verdict and its reasons
    };
    // A record's profile (for a read one whose part 1 is whole) and its
    // verdict by `thresholds`: what SetRecords does for each row. Needs no
    // list: a loading thread judges the records it reads.
    static TJudged JudgeRecord(const TLoadedRecord &record, const TVerdictThresholds &thresholds);

    // Copies of one examination become one row (MergeCopies), and shared codes are flagged.
    void SetRecords(std::vector<TLoadedRecord> records);
    // Loading in parts (TFolderLoading): the list emptied, rows added as they
    // are read (as LoadRecords gives them, not merged yet), then the whole
    // list once every file is read, merged and flagged, with its verdicts.
    void BeginLoading();
    void AppendRecords(std::vector<TLoadedRecord> records, std::vector<TJudged> judged);
    void SetLoadedRecords(std::vector<TLoadedRecord> records, std::vector<TJudged> judged);
    // Or, when nothing was merged: the rows as added, with these rows' SameCode.
    void SetSharedCodes(const std::vector<std::pair<int, QStringList>> &sharedCodes);
    // Room for the rows of a load, so that adding them moves none.
    void ReserveRows(std::size_t rows);
    // Judges every examination again by new lines; the profiles are kept.
    void SetThresholds(const TVerdictThresholds &thresholds);
    const TVerdictThresholds &Thresholds() const { return m_thresholds; }
    // The examination's verdict in the list; empty for a refused file.
    std::optional<TVerdictLevel> LevelAt(int row) const;
    const std::vector<TLoadedRecord> &Records() const { return m_records; }
    const TLoadedRecord *RecordAt(int row) const;
    int RowOfPath(const QString &path) const; // -1 when absent
    // A cell's text as the list shows it, the verdict's included; `judged`
    // may be null for the other columns.
    static QString CellText(const TLoadedRecord &record, const TJudged *judged, int column, const QStringList &roots);
    // Whether row `left` sorts before row `right` by `column`, on keys kept
    // per row (the same order as SortRole's texts): the moment as a number,
    // the other columns' lowered texts made once.
    bool SortsBefore(int column, int left, int right) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    static void Judge(TJudged &judged, const TVerdictThresholds &thresholds);
    QVariant VerdictData(int row, int role) const;
    // The sort keys of rows from `first` on, after rows were set or added.
    void KeepSortKeys(std::size_t first);
    const QString &SortText(int column, int row) const;

    std::vector<TLoadedRecord> m_records;
    QStringList m_roots;
    std::vector<TJudged> m_judged; // beside m_records
    std::vector<qint64> m_moments;  // beside m_records: the registration's moment, -1 when unknown
    // Beside m_records, per text column: SortRole's lowered text, made at its first sort.
    mutable std::vector<std::optional<QString>> m_sortTexts[ColumnCount];
    TVerdictThresholds m_thresholds;
};

// The list's filter and sort: SortRole's order, compared on the list's kept
// keys (TExaminationList::SortsBefore) rather than on texts made for every
// comparison.
class TExaminationSortFilter : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;
};

// The code column's tooltip of an examination whose code another has too.
QString SameCodeText(const TLoadedRecord &record);
