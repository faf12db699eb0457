/*
 * Writes bytes to standard output or, through a QSaveFile, to a named file, and decides which
 * names must not be written. WriteOutput is the one-piece case of WriteOutputPieces, which asks
 * OutputRefusal before the file is opened and again before the commit. NamesAnInput and
 * NamesARecordRead stand apart: the write path does not call them, so a caller that must not
 * overwrite its own inputs has to ask them first. In every one of these functions "-" is standard
 * output and is never looked up as a file.
 */
#include "report/OutputFile.h"

#include "report/RecordFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

bool WriteOutput(const QString &out, const QByteArray &bytes, QString &error)
{
    // The writer's result can be ignored here: WriteOutputPieces keeps the outcome of each piece
    // itself and reports it at the end.
    return WriteOutputPieces(
        out, [&bytes](const TPieceWriter &write) { write(bytes.constData(), static_cast<std::size_t>(bytes.size())); },
        error);
}

bool WriteOutputPieces(const QString &out, const std::function<void(const TPieceWriter &)> &produce, QString &error)
{
    if (out == QLatin1String("-")) {
        bool whole = true;
        // Once a piece fails, `whole` stays false and the && skips fwrite for the rest, so nothing
        // is printed after a gap.
        produce([&whole](const char *data, std::size_t size) {
            whole = whole && std::fwrite(data, 1, size, stdout) == size;
            return whole;
        });
        // The flush comes first in the condition so that it runs even after a failed piece;
        // buffered bytes may fail only here.
        const bool ok = std::fflush(stdout) == 0 && whole;
        if (!ok)
            error = QStringLiteral("Не удалось записать в стандартный вывод (%1)")
                        .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return ok;
    }
    const QString refusal = OutputRefusal(out);
    if (!refusal.isEmpty()) {
        error = refusal;
        return false;
    }
    QSaveFile file(out);
    // Checked once more just before the rename: what is at the name may have
    // changed while the bytes were written.
    QString late;
    // When the open fails `produce` is not called at all, so a caller must not count on its side
    // effects.
    bool written = file.open(QIODevice::WriteOnly);
    if (written) {
        produce([&](const char *data, std::size_t size) {
            written = written && file.write(data, static_cast<qint64>(size)) == static_cast<qint64>(size);
            return written;
        });
    }
    if (written)
        late = OutputRefusal(out);
    // The commit is tried only if every piece was written and the second check found nothing;
    // until then the old file is still under the name.
    if (!written || !late.isEmpty() || !file.commit()) {
        error = !late.isEmpty() ? late
                                : QStringLiteral("Не удалось записать файл «%1»: %2")
                                      .arg(QDir::toNativeSeparators(out), file.errorString());
        file.cancelWriting();
        return false;
    }
    return true;
}

bool NamesAnInput(const QString &out, const QStringList &inputs)
{
    if (out == QLatin1String("-"))
        return false;
    // Both sides are resolved the same way: an existing file to its path without links, a missing
    // one to its absolute path. So "x.csv" and a link leading to it compare equal, while a missing
    // file can match only by its spelled-out path.
    const QFileInfo target(out);
    const QString resolved = target.exists() ? target.canonicalFilePath() : target.absoluteFilePath();
    for (const QString &input : inputs) {
        const QFileInfo info(input);
        if ((info.exists() ? info.canonicalFilePath() : info.absoluteFilePath()) == resolved)
            return true;
    }
    return false;
}

bool NamesARecordRead(const QString &out, const std::vector<TLoadedRecord> &records)
{
    if (out == QLatin1String("-"))
        return false;
    const QFileInfo target(out);
    const QString resolved = target.exists() ? target.canonicalFilePath() : target.absoluteFilePath();
    // A plain file's resolved path ends in its own name, so only a record with
    // the name of `out` or of what `out` resolves to can be it; names are
    // compared without case, which only lets more records through to the test.
    const QString outName = target.fileName();
    const QString resolvedName = QFileInfo(resolved).fileName();
    for (const TLoadedRecord &record : records) {
        // The name after the last separator, without a QFileInfo for each record.
#if defined(_WIN32)
        const qsizetype slash = std::max(record.Path.lastIndexOf(QLatin1Char('/')), record.Path.lastIndexOf(QLatin1Char('\\')));
#else
        const qsizetype slash = record.Path.lastIndexOf(QLatin1Char('/'));
#endif
        // Without a separator lastIndexOf gives -1, and mid(0) is the whole path. For "a/b.dat"
        // the separator is at 1, and the name starts at 2.
        const QStringView name = QStringView(record.Path).mid(slash + 1);
        const bool couldBe = !record.PlainFile || name.compare(outName, Qt::CaseInsensitive) == 0
                             || name.compare(resolvedName, Qt::CaseInsensitive) == 0;
        if (!couldBe)
            continue;
        const QFileInfo info(record.Path);
        if ((info.exists() ? info.canonicalFilePath() : info.absoluteFilePath()) == resolved)
            return true;
    }
    return false;
}

namespace {

// Whether the regular file at `path` holds a record the reader accepts.
bool HoldsARecord(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false; // unreadable here: the write that follows will say why it fails, if it does
    const qint64 size = file.size();
    if (size <= 0 || size > static_cast<qint64>(RecordSizeLimit))
        return false;
    // The read is capped one byte above the limit, so a file that grows after its size was taken
    // cannot fill the memory. The size measured before goes to ReadRecord along with the bytes.
    const QByteArray bytes = file.read(static_cast<qint64>(RecordSizeLimit) + 1);
    return ReadRecord(path.toStdString(), std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                      static_cast<std::size_t>(size))
        .Ok();
}

// Any class but fkOther counts as a name the folder keeps, so a kind added to ClassifyFolderFile
// is refused here without a change.
bool NamedAsKept(const QString &fileName)
{
    return ClassifyFolderFile(fileName.toStdString()) != fkOther;
}

} // namespace

// The tests go from what is at the name to what is in it, and the content is read only after
// isFile has passed: opening a FIFO, for one, could block.
QString OutputRefusal(const QString &out)
{
    if (out == QLatin1String("-"))
        return {};
    const QFileInfo target(out);
    const QString shown = QDir::toNativeSeparators(out);
    // exists() follows links, so a link to nothing counts as missing here; isSymLink tells it from
    // a name that is really free.
    if (!target.exists()) {
        if (target.isSymLink())
            return QStringLiteral("Не записано: «%1» - ссылка, которая никуда не ведёт (или замкнута в кольцо); "
                                  "по ней ничего не пишется")
                .arg(shown);
        return {}; // a new file
    }
    if (target.isDir())
        return QStringLiteral("Не записано: «%1» - папка; укажите имя файла").arg(shown);
    if (!target.isFile())
        return QStringLiteral("Не записано: «%1» - не обычный файл (устройство, канал или сокет); записываются "
                              "только обычные файлы, для стандартного вывода укажите '-'")
            .arg(shown);
    const QFileInfo resolved(target.canonicalFilePath());
    // Both names are tested, as a link called "out.csv" may lead to a file the folder keeps, and a
    // link with a kept name may lead elsewhere.
    if (NamedAsKept(target.fileName()) || NamedAsKept(resolved.fileName()))
        return QStringLiteral("Не записано: «%1» - по имени это файл папки результатов (запись обследования, журнал "
                              "ответов или временный файл); он не будет перезаписан, выберите другое имя")
            .arg(shown);
    if (HoldsARecord(resolved.filePath()))
        return QStringLiteral("Не записано: «%1» - файл с записью обследования; он не будет перезаписан, выберите "
                              "другое имя")
            .arg(shown);
    return {};
}
