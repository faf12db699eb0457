#include "platform/RecordStore.h"

#include "platform/AtomicFile.h"
#include "records/RecordNames.h"
#include "records/RecordText.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

#include <cerrno>
#include <string>

namespace {

constexpr qsizetype MaxCodeLength = 40;
constexpr qint64 MsPerDay = 86'400'000;

QString StemFor(const TDate &date, double timeOfDay, const QString &subjectCode)
{
    return QString::fromStdString(
        RecordStem(StampOf(date, timeOfDay), TRecordStore::SafeCodePart(subjectCode).toStdString()));
}

QString NameWithCounter(const QString &stem, int counter)
{
    return QString::fromStdString(RecordFileName(stem.toStdString(), counter));
}

QString TempPrefix(const QString &name)
{
    return QString::fromStdString(TemporaryFilePrefix(name.toStdString()));
}

QString JournalNameFor(const QString &recordName)
{
    return QString::fromStdString(JournalFileNameFor(recordName.toStdString()));
}

bool Exists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// A name is taken when a file of that name exists, or its journal does (an
// examination that has not saved its record yet), or a temporary file of it
// (another run is writing its first version, or a run that crashed left
// one): a new examination then takes the next counter. `ownJournal` and
// `ownTemp` are this examination's own.
bool NameTaken(const QString &folder, const QString &name, const QString &ownTemp, const QString &ownJournal = {})
{
    if (Exists(folder + QLatin1Char('/') + name))
        return true;
    const QString journal = folder + QLatin1Char('/') + JournalNameFor(name);
    if (journal != ownJournal && Exists(journal))
        return true;
    // A prefix test without case, as the name filter made it; a wildcard filter
    // compiles a regular expression on every call.
    const QString prefix = TempPrefix(name);
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QString entry = QFileInfo(it.next()).fileName();
        if (entry != ownTemp && entry.startsWith(prefix, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace

TRecordStore::TRecordStore(const QString &folder)
    : m_folder(QDir::cleanPath(QFileInfo(folder.isEmpty() ? DefaultFolder() : folder).absoluteFilePath()))
{
}

QString TRecordStore::DefaultFolder()
{
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        documents = QDir::homePath() + QStringLiteral("/Documents");
    return documents + QStringLiteral("/TORVEL.12Viri");
}

void TRecordStore::BeginExamination(const TDate &date, double timeOfDay, const QString &subjectCode)
{
    m_journal.Close();
    m_current = TExamination{StemFor(date, timeOfDay, subjectCode), QString(), 1};
}

void TRecordStore::JournalAnswer(const TJournalAnswer &answer)
{
    // While the folder cannot be written, the lines are kept, in order.
    if (!m_journal.IsOpen())
        OpenJournal();
    m_journal.Append(QByteArray::fromStdString(JournalLine(answer)));
}

// The journal takes the name its record has, or will have: the record's own
// once it is saved, else the first counter free of records, journals and
// temporary files, reserved by creating the journal exclusively.
bool TRecordStore::OpenJournal()
{
    if (m_current.Stem.isEmpty())
        return false;
    QString &reason = m_journalOpenError;
    reason.clear();
    if (!AtomicFile::EnsureFolder(m_folder, reason))
        return false;
    for (int counter = m_current.Counter; counter <= MaxNameCounter; ++counter) {
        const QString name = NameWithCounter(m_current.Stem, counter);
        if (m_current.File.isEmpty() && NameTaken(m_folder, name, QString()))
            continue;
        const QString journal = m_folder + QLatin1Char('/') + JournalNameFor(name);
        switch (m_journal.Create(journal)) {
        case TAnswerJournal::TCreated::Yes:
            m_current.Counter = counter;
            return true;
        case TAnswerJournal::TCreated::NameTaken:
            if (!m_current.File.isEmpty()) {
                // the record's own journal name is taken by a file of somebody else's
                reason = AtomicFile::JournalReason(journal, m_journal.LastError());
                return false;
            }
            continue;
        case TAnswerJournal::TCreated::Failed:
            reason = AtomicFile::JournalReason(journal, m_journal.LastError());
            return false;
        }
    }
    reason = AtomicFile::JournalReason(
        m_folder + QLatin1Char('/') + JournalNameFor(NameWithCounter(m_current.Stem, MaxNameCounter)), EEXIST);
    return false;
}

bool TRecordStore::OpenJournalIfWaiting()
{
    return m_journal.IsOpen() || !m_journal.HasQueued() || OpenJournal();
}

bool TRecordStore::SyncJournal()
{
    OpenJournalIfWaiting();
    m_journal.Sync();
    return !m_journal.HasQueued();
}

QString TRecordStore::JournalError() const
{
    if (!m_journal.HasQueued())
        return {};
    if (!m_journal.IsOpen())
        return m_journalOpenError;
    return AtomicFile::JournalReason(m_journal.Path(), m_journal.LastError());
}

QString TRecordStore::JournalFileName() const
{
    return m_journal.IsOpen() ? QFileInfo(m_journal.Path()).fileName()
                              : JournalNameFor(NameWithCounter(m_current.Stem, m_current.Counter));
}

bool TRecordStore::SaveJournalCopy(const QString &path, QString &reason) const
{
    return !m_journal.HasAnswers()
           || AtomicFile::OverwriteFile(QFileInfo(path).absolutePath(), path, m_journal.Contents(), reason);
}

void TRecordStore::ForgetUnsaved()
{
    m_error.clear();
    m_failed = TExamination{};
    m_journal.DropQueued();
}

// Letters and digits of any script stay, after composing each letter with its
// accents (NFC), so that a "Й" typed as "И" plus a breve stays one letter;
// accents with nothing to compose with are dropped. '-' stays. Every other
// character - separators, dots, blanks, control and format characters,
// symbols, lone surrogates - and '_' itself become one '_' per run, never at
// either end. None of what remains is special to Windows or Linux file
// systems, and the name begins with the date, so no reserved device name
// ("CON") can arise. At most 40 UTF-16 units, cut before a whole character.
QString TRecordStore::SafeCodePart(const QString &subjectCode)
{
    const QString code = subjectCode.normalized(QString::NormalizationForm_C);
    QString safe;
    bool gap = false;
    for (qsizetype i = 0; i < code.size();) {
        char32_t ch = code.at(i).unicode();
        qsizetype units = 1;
        if (code.at(i).isHighSurrogate() && i + 1 < code.size() && code.at(i + 1).isLowSurrogate()) {
            ch = QChar::surrogateToUcs4(code.at(i), code.at(i + 1));
            units = 2;
        }
        const QStringView character = QStringView(code).mid(i, units);
        i += units;
        if (QChar::isMark(ch))
            continue;
        if (!QChar::isLetterOrNumber(ch) && ch != U'-') {
            gap = !safe.isEmpty();
            continue;
        }
        const qsizetype needed = (gap ? 1 : 0) + units;
        if (safe.size() + needed > MaxCodeLength)
            break;
        if (gap)
            safe += QLatin1Char('_');
        safe += character;
        gap = false;
    }
    return safe.isEmpty() ? QStringLiteral("subject") : safe;
}

bool TRecordStore::Save(const TResultsRecord &record)
{
    if (m_current.Stem.isEmpty()) {
        // Saved before any registration was announced: name it after now.
        const QDateTime now = QDateTime::currentDateTime();
        const TDate today{now.date().year(), now.date().month(), now.date().day()};
        BeginExamination(today, now.time().msecsSinceStartOfDay() / double(MsPerDay), QString());
    }
    OpenJournalIfWaiting();
    m_journal.Sync();
    const std::string text = RecordText(record);
    QString reason;
    m_lastSaveOk = WriteAndReplace(QByteArray(text.data(), static_cast<qsizetype>(text.size())), reason);
    m_error = m_lastSaveOk ? QString() : reason;
    if (!m_lastSaveOk)
        m_failed = m_current;
    else if (Saved)
        Saved();
    return m_lastSaveOk;
}

QString TRecordStore::UnsavedFileName() const
{
    return m_failed.File.isEmpty() ? NameWithCounter(m_failed.Stem, m_failed.Counter)
                                   : QFileInfo(m_failed.File).fileName();
}

bool TRecordStore::SaveAgain(const TResultsRecord &record)
{
    if (HasUnsavedRecord() && m_failed.Stem != m_current.Stem) {
        m_journal.Close();
        m_current = m_failed;
    }
    return Save(record);
}

bool TRecordStore::WriteAndReplace(const QByteArray &bytes, QString &reason)
{
    if (!AtomicFile::EnsureFolder(m_folder, reason))
        return false;
    if (!m_current.File.isEmpty())
        return AtomicFile::OverwriteFile(m_folder, m_current.File, bytes, reason);

    const QString stem = m_current.Stem;
    const QString folder = m_folder;
    const QString ownJournal = m_journal.Path();
    AtomicFile::TNameChoice names;
    names.NameFor = [stem](int counter) { return NameWithCounter(stem, counter); };
    names.Taken = [folder, ownJournal](const QString &name, const QString &ownTemp) {
        return NameTaken(folder, name, ownTemp, ownJournal);
    };
    names.LastCounter = MaxNameCounter;
    return AtomicFile::WriteNewFile(m_folder, bytes, names, m_current.Counter, m_current.File, reason);
}

bool TRecordStore::SaveCopy(const TResultsRecord &record, const QString &path, QString &reason)
{
    const std::string text = RecordText(record);
    return AtomicFile::OverwriteFile(QFileInfo(path).absolutePath(), path,
                                     QByteArray(text.data(), static_cast<qsizetype>(text.size())), reason);
}
