#pragma once

#include "profile/Profile.h"
#include "profile/Verdict.h"
#include "report/RecordFolder.h"

#include <QAbstractTableModel>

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
    // Copies of one examination become one row (MergeCopies), and shared codes are flagged.
    void SetRecords(std::vector<TLoadedRecord> records);
    // Judges every examination again by new lines; the profiles are kept.
    void SetThresholds(const TVerdictThresholds &thresholds);
    const TVerdictThresholds &Thresholds() const { return m_thresholds; }
    // The examination's verdict in the list; empty for a refused file.
    std::optional<TVerdictLevel> LevelAt(int row) const;
    const std::vector<TLoadedRecord> &Records() const { return m_records; }
    const TLoadedRecord *RecordAt(int row) const;
    int RowOfPath(const QString &path) const; // -1 when absent

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    struct TJudged
    {
        std::optional<TProfile> Profile; // for a record that was read
        TVerdictLevel Level = vlInterpret;
        QString Reasons;                 // per part, the verdict and its reasons
    };
    void Judge(TJudged &judged) const;
    QVariant VerdictData(int row, int role) const;

    std::vector<TLoadedRecord> m_records;
    QStringList m_roots;
    std::vector<TJudged> m_judged; // beside m_records
    TVerdictThresholds m_thresholds;
};

// The code column's tooltip of an examination whose code another has too.
QString SameCodeText(const TLoadedRecord &record);
