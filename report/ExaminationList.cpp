#include "report/ExaminationList.h"

#include "platform/RecordStore.h"
#include "profile/ProfileText.h"
#include "report/ProfileTexts.h"
#include "report/VerdictLook.h"

#include <QApplication>
#include <QBrush>
#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QStyle>

namespace {

QString StampText(const TLoadedRecord &record)
{
    if (record.Ok() && record.Examination->Stamp)
        return Q(record.Examination->Stamp->SortableText());
    const auto stamp = StampFromFileName(QFileInfo(record.Path).fileName().toStdString());
    return stamp ? Q(stamp->SortableText()) : QString();
}

QString StateText(const TLoadedRecord &record)
{
    if (!record.Ok()) {
        // The file is in the row already; the reason is what the column adds.
        QString reason = record.Refusal;
        const QString prefix = QDir::toNativeSeparators(record.Path) + QStringLiteral(": ");
        if (reason.startsWith(prefix))
            reason.remove(0, prefix.size());
        return QStringLiteral("отклонён: ") + reason;
    }
    if (record.Recoverable())
        return RecoverableState(record);
    return record.Examination->Complete() ? QStringLiteral("полное") : QStringLiteral("неполное (только часть 1)");
}

// Where the copies of a record lie, each as its folder's name, and its own
// name where that differs: «; копии: б, в/K-17 (2).txt». The tooltip has
// the whole paths.
QString CopiesText(const TLoadedRecord &record)
{
    if (record.Copies.isEmpty())
        return {};
    const QString name = QFileInfo(record.Path).fileName();
    QStringList shown;
    for (const QString &copy : record.Copies) {
        const QFileInfo info(copy);
        const QString folder = info.dir().dirName();
        shown << (info.fileName() == name ? folder : QDir::toNativeSeparators(folder + QLatin1Char('/') + info.fileName()));
    }
    return (record.Copies.size() == 1 ? QStringLiteral("; копия: ") : QStringLiteral("; копии: "))
           + shown.join(QStringLiteral(", "));
}

// An earlier state's files, shown as the copies are: «; сохранение после части 1: R101».
QString EarlierCopiesText(const TLoadedRecord &record)
{
    const QString name = QFileInfo(record.Path).fileName();
    QStringList shown;
    for (const QString &copy : record.EarlierCopies) {
        const QFileInfo info(copy);
        const QString folder = info.dir().dirName();
        shown << (info.fileName() == name ? folder : QDir::toNativeSeparators(folder + QLatin1Char('/') + info.fileName()));
    }
    return shown.isEmpty() ? QString() : QStringLiteral("; сохранение после части 1: ") + shown.join(QStringLiteral(", "));
}

// The workstations of the examination's files (its copies' too): the folder
// each lies in under the opened folder; a file of the questionnaire's own
// folder on this computer is «этот компьютер».
QString WorkstationText(const TLoadedRecord &record, const QStringList &roots)
{
    const QString here = QDir::cleanPath(QFileInfo(TRecordStore::DefaultFolder()).absoluteFilePath());
    QStringList names;
    for (const QStringList &paths : {QStringList{record.Path}, record.Copies, record.EarlierCopies}) {
        for (const QString &path : paths) {
            QString name = WorkstationOf(path, roots);
            if (name.isEmpty() && QDir::cleanPath(QFileInfo(path).absolutePath()) == here)
                name = QStringLiteral("этот компьютер");
            if (!name.isEmpty() && !names.contains(name))
                names << name;
        }
    }
    return names.join(QStringLiteral(", "));
}

QString DisplayText(const TLoadedRecord &record, int column, const QStringList &roots)
{
    if (column == TExaminationList::colVerdict)
        return {}; // the model's own: it knows the verdicts
    const TExamination *e = record.Ok() ? &*record.Examination : nullptr;
    switch (column) {
    case TExaminationList::colDate:
        return e ? Q(StoredText(e->DateText)) : StampText(record).left(10);
    case TExaminationList::colStart:
        return e ? Q(StoredText(e->StartTimeText)) : QString();
    case TExaminationList::colCode:
        return e ? Q(StoredText(e->SubjectCode)) : QString();
    case TExaminationList::colName:
        return e ? Q(StoredText(e->SubjectName)) : QString();
    case TExaminationList::colState:
        // A record an older Windows program wrote says so: «полное, Windows-1251».
        return StateText(record) + (e && e->Encoding != reUtf8 ? QStringLiteral(", Windows-1251") : QString());
    case TExaminationList::colWorkstation:
        return WorkstationText(record, roots);
    case TExaminationList::colFile:
        return QFileInfo(record.Path).fileName() + CopiesText(record) + EarlierCopiesText(record);
    default:
        return {};
    }
}

} // namespace

QString SameCodeText(const TLoadedRecord &record)
{
    QStringList others;
    for (const QString &path : record.SameCode)
        others << QDir::toNativeSeparators(path);
    return QStringLiteral("Этот код есть и у другого обследования - проверьте, чьё оно:\n") + others.join(QLatin1Char('\n'));
}

void TExaminationList::SetRoots(const QStringList &roots)
{
    beginResetModel();
    m_roots = roots;
    endResetModel();
}

void TExaminationList::SetRecords(std::vector<TLoadedRecord> records)
{
    beginResetModel();
    m_records = std::move(records);
    MergeCopies(m_records);
    FlagSharedCodes(m_records);
    m_judged.assign(m_records.size(), {});
    for (std::size_t i = 0; i < m_records.size(); ++i) {
        // A part 1 without all its answers has no figures, and no verdict.
        if (m_records[i].Ok() && m_records[i].Examination->PartOneWhole())
            m_judged[i].Profile = BuildProfile(*m_records[i].Examination);
        Judge(m_judged[i]);
    }
    endResetModel();
}

void TExaminationList::SetThresholds(const TVerdictThresholds &thresholds)
{
    m_thresholds = thresholds;
    for (TJudged &judged : m_judged)
        Judge(judged);
    if (!m_records.empty())
        emit dataChanged(index(0, colVerdict), index(rowCount() - 1, colVerdict));
}

void TExaminationList::Judge(TJudged &judged) const
{
    judged.Reasons.clear();
    if (!judged.Profile)
        return;
    judged.Level = ExaminationLevel(*judged.Profile, m_thresholds);
    QStringList lines;
    for (const TPartVerdictText &part : PartVerdicts(*judged.Profile, m_thresholds))
        lines << Q(part.Part) + QStringLiteral(": ") + Q(part.Verdict) + QStringLiteral(" - ")
                     + Texts(part.Reasons).join(QStringLiteral("; "));
    judged.Reasons = lines.join(QLatin1Char('\n'));
}

std::optional<TVerdictLevel> TExaminationList::LevelAt(int row) const
{
    if (row < 0 || row >= static_cast<int>(m_judged.size()) || !m_judged[static_cast<std::size_t>(row)].Profile)
        return std::nullopt;
    return m_judged[static_cast<std::size_t>(row)].Level;
}

const TLoadedRecord *TExaminationList::RecordAt(int row) const
{
    return row >= 0 && row < static_cast<int>(m_records.size()) ? &m_records[static_cast<std::size_t>(row)] : nullptr;
}

int TExaminationList::RowOfPath(const QString &path) const
{
    for (std::size_t i = 0; i < m_records.size(); ++i) {
        if (m_records[i].Path == path || m_records[i].Copies.contains(path) || m_records[i].EarlierCopies.contains(path))
            return static_cast<int>(i);
    }
    return -1;
}

int TExaminationList::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_records.size());
}

int TExaminationList::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TExaminationList::data(const QModelIndex &index, int role) const
{
    const TLoadedRecord *record = RecordAt(index.row());
    if (!record)
        return {};
    if (index.column() == colVerdict)
        return VerdictData(index.row(), role);
    switch (role) {
    case Qt::DisplayRole:
        return DisplayText(*record, index.column(), m_roots);
    case Qt::ToolTipRole: {
        if (!record->Ok())
            return record->Refusal;
        if (index.column() == colCode && !record->SameCode.isEmpty())
            return SameCodeText(*record);
        QStringList where{QDir::toNativeSeparators(record->Path)};
        for (const QString &copy : record->Copies)
            where << QStringLiteral("копия: ") + QDir::toNativeSeparators(copy);
        for (const QString &copy : record->EarlierCopies)
            where << QStringLiteral("сохранение после части 1: ") + QDir::toNativeSeparators(copy);
        return where.join(QLatin1Char('\n'));
    }
    case SortRole:
        // The date column sorts by the moment, not by the regional date text.
        if (index.column() == colDate || index.column() == colStart)
            return StampText(*record) + QLatin1Char('\n') + record->Path;
        return DisplayText(*record, index.column(), m_roots).toLower();
    case PathRole:
        return record->Path;
    case Qt::DecorationRole:
        // One code on two examinations: a mark beside it, the tooltip names the others.
        if (index.column() == colCode && !record->SameCode.isEmpty())
            return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
        return {};
    case Qt::BackgroundRole:
        // A row not to be interpreted, or to be read with caution, stands out whatever column is in view.
        if (const std::optional<TVerdictLevel> level = LevelAt(index.row()); level && *level != vlInterpret)
            return QBrush(VerdictRowFill(*level));
        return {};
    case Qt::ForegroundRole:
        if (index.column() == colCode && !record->SameCode.isEmpty())
            return QBrush(QColor(0xa0, 0x10, 0x10));
        if (!record->Ok())
            return QBrush(QColor(0xa0, 0x10, 0x10));
        if (!record->Examination->Complete())
            return QBrush(QColor(0x70, 0x70, 0x70));
        return {};
    default:
        return {};
    }
}

QVariant TExaminationList::VerdictData(int row, int role) const
{
    const std::optional<TVerdictLevel> level = LevelAt(row);
    if (!level)
        return role == SortRole ? QVariant(QStringLiteral("9")) : QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return VerdictText(*level);
    case Qt::ToolTipRole:
        return m_judged[static_cast<std::size_t>(row)].Reasons;
    case Qt::BackgroundRole:
        return QBrush(VerdictFill(*level));
    case Qt::ForegroundRole:
        return QBrush(VerdictInk(*level));
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    case SortRole:
        // The worst together, and within a level by the moment.
        return QString::number(static_cast<int>(*level)) + QLatin1Char('\n') + StampText(*RecordAt(row));
    case PathRole:
        return RecordAt(row)->Path;
    default:
        return {};
    }
}

QVariant TExaminationList::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char *const titles[ColumnCount] = {"Дата",          "Начало",    "Код",  "Оценка",
                                                    "Фамилия И.О.",  "Рабочее место", "Состояние", "Файл"};
    return section >= 0 && section < ColumnCount ? QString::fromUtf8(titles[section]) : QVariant();
}
