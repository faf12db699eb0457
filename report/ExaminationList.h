#pragma once

#include "report/RecordFolder.h"

#include <QAbstractTableModel>

#include <vector>

// The examinations of the opened folders for the list: one row per
// examination (its copies in the row's file column), read or refused.
// Sorting uses SortRole: the registration's moment for the date.
class TExaminationList : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum TColumn { colDate, colStart, colCode, colName, colWorkstation, colState, colFile, ColumnCount };
    static constexpr int SortRole = Qt::UserRole;
    static constexpr int PathRole = Qt::UserRole + 1;

    using QAbstractTableModel::QAbstractTableModel;

    // The opened folders, of which each file's workstation is told.
    void SetRoots(const QStringList &roots);
    // Copies of one examination become one row (MergeCopies), and shared codes are flagged.
    void SetRecords(std::vector<TLoadedRecord> records);
    const std::vector<TLoadedRecord> &Records() const { return m_records; }
    const TLoadedRecord *RecordAt(int row) const;
    int RowOfPath(const QString &path) const; // -1 when absent

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::vector<TLoadedRecord> m_records;
    QStringList m_roots;
};

// The code column's tooltip of an examination whose code another has too.
QString SameCodeText(const TLoadedRecord &record);
