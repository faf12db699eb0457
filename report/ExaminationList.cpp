/*
 * Keeps the loaded records as table rows and works out what each cell shows: text, colours,
 * tooltips and sort order. Records, verdicts and sort keys sit in parallel containers indexed by
 * row, so whatever adds or removes rows must change them together. SetRecords merges, flags and
 * judges a whole set itself; the other way in is BeginLoading, then AppendRecords with batches
 * judged beforehand, then SetLoadedRecords with the resulting set. Profiles are kept beside the
 * verdicts, so new thresholds need no new profiles. The sort proxy asks SortsBefore, which
 * compares the stored keys.
 */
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

// The moment a record is dated by: its own stamp, or, when it was refused or carries none, the
// stamp its file name gives. Empty when neither exists.
QString StampText(const TLoadedRecord &record)
{
    if (record.Ok() && record.Examination->Stamp)
        return Q(record.Examination->Stamp->SortableText());
    const auto stamp = StampFromFileName(QFileInfo(record.Path).fileName().toStdString());
    return stamp ? Q(stamp->SortableText()) : QString();
}

// StampText's moment as one number that sorts as that text does: -1 without one.
qint64 MomentOf(const TLoadedRecord &record)
{
    std::optional<TRecordStamp> stamp;
    if (record.Ok() && record.Examination->Stamp)
        stamp = record.Examination->Stamp;
    else
        stamp = StampFromFileName(QFileInfo(record.Path).fileName().toStdString());
    if (!stamp)
        return -1;
    // Two decimal digits for each field after the year: 5 March 2024, 14:07:09 becomes
    // 20240305140709. That is too large for 32 bits, so the cast comes before the first
    // multiplication.
    return ((((static_cast<qint64>(stamp->Year) * 100 + stamp->Month) * 100 + stamp->Day) * 100 + stamp->Hour) * 100
            + stamp->Minute) * 100 + stamp->Second;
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
    // Asked before completeness, so a recoverable record shows that state in place of the complete
    // or part 1 label.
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
    // Made absolute and cleaned, as the file's folder is below, because the two are compared as
    // plain text.
    const QString here = QDir::cleanPath(QFileInfo(TRecordStore::DefaultFolder()).absoluteFilePath());
    QStringList names;
    for (const QStringList &paths : {QStringList{record.Path}, record.Copies, record.EarlierCopies}) {
        for (const QString &path : paths) {
            QString name = WorkstationOf(path, roots);
            // The own folder is tried only when the opened folders give no name.
            if (name.isEmpty() && QDir::cleanPath(QFileInfo(path).absolutePath()) == here)
                name = QStringLiteral("этот компьютер");
            // Several files from one workstation name it once; the record's own file is looked at
            // first, so its workstation leads.
            if (!name.isEmpty() && !names.contains(name))
                names << name;
        }
    }
    return names.join(QStringLiteral(", "));
}

// The text of the columns other than the verdict, used for the cells and, in lower case, for
// sorting. A refused record has no examination to read: its start, code and name stay empty, while
// the date, state, workstation and file are still filled from its path and refusal.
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

// Builds the profile, the part that does not depend on the thresholds, and leaves the level and
// reasons to Judge. It works from its arguments and not from the model's rows, so a record can be
// judged before it is added.
TExaminationList::TJudged TExaminationList::JudgeRecord(const TLoadedRecord &record,
                                                         const TVerdictThresholds &thresholds)
{
    TJudged judged;
    // A part 1 without all its answers has no figures, and no verdict.
    if (record.Ok() && record.Examination->PartOneWhole())
        judged.Profile = BuildProfile(*record.Examination);
    Judge(judged, thresholds);
    return judged;
}

void TExaminationList::SetRecords(std::vector<TLoadedRecord> records)
{
    beginResetModel();
    m_records = std::move(records);
    // Merging comes first: copies of one examination must be a single row before codes are
    // compared, and the verdicts below must match the rows that remain, one for one.
    MergeCopies(m_records);
    FlagSharedCodes(m_records);
    m_judged.clear();
    m_judged.reserve(m_records.size());
    for (const TLoadedRecord &record : m_records)
        m_judged.push_back(JudgeRecord(record, m_thresholds));
    KeepSortKeys(0);
    endResetModel();
}

void TExaminationList::BeginLoading()
{
    beginResetModel();
    m_records.clear();
    m_judged.clear();
    // With no records left this empties the moments and the sort texts too.
    KeepSortKeys(0);
    endResetModel();
}

// Adds rows at the end without merging or flagging them. `judged` must hold one entry for each
// record, in the same order, since both are later read by the same row number.
void TExaminationList::AppendRecords(std::vector<TLoadedRecord> records, std::vector<TJudged> judged)
{
    // An empty batch would announce a range whose last row lies before its first.
    if (records.empty())
        return;
    const std::size_t first = m_records.size();
    // The last row is inclusive: 50 records added to 200 take rows 200 to 249.
    beginInsertRows({}, static_cast<int>(first), static_cast<int>(first + records.size() - 1));
    m_records.insert(m_records.end(), std::make_move_iterator(records.begin()), std::make_move_iterator(records.end()));
    m_judged.insert(m_judged.end(), std::make_move_iterator(judged.begin()), std::make_move_iterator(judged.end()));
    // Only the new rows get keys; those of the earlier rows are kept.
    KeepSortKeys(first);
    endInsertRows();
}

// Puts a whole set in place of the rows, with `judged` matching `records` one for one. Pointers
// taken from RecordAt before this call must not be used after it, even when the rows keep their
// places.
void TExaminationList::SetLoadedRecords(std::vector<TLoadedRecord> records, std::vector<TJudged> judged)
{
    // Nothing merged or left out: the rows stay where they are (and the
    // selection and the scrolling with them); only the shared codes' marks change.
    bool same = records.size() == m_records.size();
    for (std::size_t i = 0; same && i < records.size(); ++i)
        same = records[i].Path == m_records[i].Path;
    if (same) {
        int first = -1, last = -1;
        for (std::size_t i = 0; i < records.size(); ++i) {
            // One range is announced for all the changed marks: if rows 3 and 8 differ, rows 3 to
            // 8 are reported, the unchanged ones between them included.
            if (records[i].SameCode != m_records[i].SameCode) {
                first = first < 0 ? static_cast<int>(i) : first;
                last = static_cast<int>(i);
            }
        }
        std::swap(m_records, records);
        std::swap(m_judged, judged);
        if (first >= 0)
            emit dataChanged(index(first, colCode), index(last, colCode));
        return;
    }
    beginResetModel();
    m_records = std::move(records);
    m_judged = std::move(judged);
    KeepSortKeys(0);
    endResetModel();
}

// Replaces the marks of shared codes without touching the rows themselves. The row numbers must
// exist and come in ascending order, because they index the records directly and the first and
// last pairs bound the announced range.
void TExaminationList::SetSharedCodes(const std::vector<std::pair<int, QStringList>> &sharedCodes)
{
    for (TLoadedRecord &record : m_records)
        record.SameCode.clear();
    for (const auto &[row, others] : sharedCodes)
        m_records[static_cast<std::size_t>(row)].SameCode = others;
    if (!sharedCodes.empty())
        emit dataChanged(index(sharedCodes.front().first, colCode), index(sharedCodes.back().first, colCode));
}

// Sets memory aside for rows still to come, so that appending batches need not keep moving the
// earlier ones. The row count does not change, so views are told nothing.
void TExaminationList::ReserveRows(std::size_t rows)
{
    m_records.reserve(rows);
    m_judged.reserve(rows);
    m_moments.reserve(rows);
    for (auto &texts : m_sortTexts)
        texts.reserve(rows);
}

// Renews the sort keys from row `first` on, to be called after the records have changed. Moments
// are worked out at once; texts are only emptied here, and SortText fills each one when a
// comparison first needs it.
void TExaminationList::KeepSortKeys(std::size_t first)
{
    m_moments.resize(first);
    m_moments.reserve(m_records.size());
    for (std::size_t i = first; i < m_records.size(); ++i)
        m_moments.push_back(MomentOf(m_records[i]));
    for (auto &texts : m_sortTexts) {
        // The first resize drops the texts from `first` on and the second adds empty ones. A
        // single resize would leave old texts on rows that now hold other records.
        texts.resize(first);
        texts.resize(m_records.size());
    }
}

// The lower-case text a row sorts by in a column, built on first use and kept, since one sort asks
// for the same cell many times. The reference holds until KeepSortKeys renews the keys.
const QString &TExaminationList::SortText(int column, int row) const
{
    std::optional<QString> &text = m_sortTexts[column][static_cast<std::size_t>(row)];
    if (!text)
        text = DisplayText(m_records[static_cast<std::size_t>(row)], column, m_roots).toLower();
    return *text;
}

// The order behind the sortable columns, taken from stored keys instead of texts built for each
// comparison. It has to agree with the texts that data and VerdictData give for SortRole.
bool TExaminationList::SortsBefore(int column, int left, int right) const
{
    const auto l = static_cast<std::size_t>(left);
    const auto r = static_cast<std::size_t>(right);
    switch (column) {
    case colDate:
    case colStart:
        // The moment, then the path, as the text "moment\npath" sorts.
        if (m_moments[l] != m_moments[r])
            return m_moments[l] < m_moments[r];
        // The path settles equal moments, including those of undated rows, which all have -1.
        return m_records[l].Path < m_records[r].Path;
    case colVerdict: {
        // The level (no verdict last), then the moment: "level\nmoment", "9".
        const int a = m_judged[l].Profile ? static_cast<int>(m_judged[l].Level) : 9;
        const int b = m_judged[r].Profile ? static_cast<int>(m_judged[r].Level) : 9;
        if (a != b)
            return a < b;
        // Rows without a verdict count as equal whatever their moments, just as VerdictData gives
        // them all the same key.
        if (a == 9)
            return false;
        return m_moments[l] < m_moments[r];
    }
    default:
        // Compared character by character, not as numbers: "k-10" comes before "k-9".
        return SortText(column, left) < SortText(column, right);
    }
}

// Cell text for a record handed over directly, with no row in the model needed. A null `judged`,
// or one without a profile, gives an empty verdict cell.
QString TExaminationList::CellText(const TLoadedRecord &record, const TJudged *judged, int column,
                                   const QStringList &roots)
{
    if (column == colVerdict)
        return judged && judged->Profile ? VerdictText(judged->Level) : QString();
    return DisplayText(record, column, roots);
}

void TExaminationList::SetThresholds(const TVerdictThresholds &thresholds)
{
    m_thresholds = thresholds;
    // The stored profiles are reused; only the levels and reasons are worked out again.
    for (TJudged &judged : m_judged)
        Judge(judged, m_thresholds);
    // Without rows the last index would be row -1.
    if (!m_records.empty())
        emit dataChanged(index(0, colVerdict), index(rowCount() - 1, colVerdict));
}

// Sets the level and the tooltip's reasons from the stored profile. Without a profile the reasons
// end up empty and Level is left as it was, so readers must check Profile before trusting Level,
// as LevelAt and SortsBefore do.
void TExaminationList::Judge(TJudged &judged, const TVerdictThresholds &thresholds)
{
    judged.Reasons.clear();
    if (!judged.Profile)
        return;
    judged.Level = ExaminationLevel(*judged.Profile, thresholds);
    QStringList lines;
    // One line for each part, shaped "part: verdict - reason; reason".
    for (const TPartVerdictText &part : PartVerdicts(*judged.Profile, thresholds))
        lines << Q(part.Part) + QStringLiteral(": ") + Q(part.Verdict) + QStringLiteral(" - ")
                     + Texts(part.Reasons).join(QStringLiteral("; "));
    judged.Reasons = lines.join(QLatin1Char('\n'));
}

// The verdict of a row, or nothing for a row out of range or a record without a profile, whose
// Level field means nothing.
std::optional<TVerdictLevel> TExaminationList::LevelAt(int row) const
{
    if (row < 0 || row >= static_cast<int>(m_judged.size()) || !m_judged[static_cast<std::size_t>(row)].Profile)
        return std::nullopt;
    return m_judged[static_cast<std::size_t>(row)].Level;
}

// Null for a row out of range. The pointer leads into the model's own storage, so it should be
// used at once and not kept across a change of rows.
const TLoadedRecord *TExaminationList::RecordAt(int row) const
{
    return row >= 0 && row < static_cast<int>(m_records.size()) ? &m_records[static_cast<std::size_t>(row)] : nullptr;
}

// Finds the row that holds a file, also when the file was merged into another record as a copy or
// an earlier state. Paths must match exactly as text; -1 when no row has it.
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
    // Rows have no children, so a valid parent has none to count.
    return parent.isValid() ? 0 : static_cast<int>(m_records.size());
}

int TExaminationList::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TExaminationList::data(const QModelIndex &index, int role) const
{
    // An invalid index has row -1, for which RecordAt gives null.
    const TLoadedRecord *record = RecordAt(index.row());
    if (!record)
        return {};
    // The verdict column answers for all its roles itself, so the colours and tooltips below
    // belong to the other columns.
    if (index.column() == colVerdict)
        return VerdictData(index.row(), role);
    switch (role) {
    case Qt::DisplayRole:
        return DisplayText(*record, index.column(), m_roots);
    case Qt::ToolTipRole: {
        // The most pressing text wins: the refusal, then the shared code, and only then the list
        // of paths.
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
        // SortsBefore compares this same text from its cache, so the two must change together.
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
        // Must come before the test of completeness, because a refused record has no examination
        // to ask.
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
    // The bare "9" matches the number SortsBefore gives a row without a verdict.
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
    // Looked up by column number, so the titles must stand in the order of the column constants.
    static const char *const titles[ColumnCount] = {"Дата",          "Начало",    "Код",  "Оценка",
                                                    "Фамилия И.О.",  "Рабочее место", "Состояние", "Файл"};
    return section >= 0 && section < ColumnCount ? QString::fromUtf8(titles[section]) : QVariant();
}

// Sorts through the list's stored keys when the proxy sorts by SortRole, which spares building two
// texts for each comparison. Both indexes belong to the source model, so their rows can go to
// SortsBefore as they are; another role or source model falls back to Qt's own comparison.
bool TExaminationSortFilter::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    const auto *list = qobject_cast<const TExaminationList *>(sourceModel());
    if (list && sortRole() == TExaminationList::SortRole && left.column() == right.column())
        return list->SortsBefore(left.column(), left.row(), right.row());
    return QSortFilterProxyModel::lessThan(left, right);
}
