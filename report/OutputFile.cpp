#include "report/OutputFile.h"

#include "report/RecordFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

bool WriteOutput(const QString &out, const QByteArray &bytes, QString &error)
{
    if (out == QLatin1String("-")) {
        const bool ok = std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout)
                            == static_cast<std::size_t>(bytes.size())
                        && std::fflush(stdout) == 0;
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
    const bool written = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    if (written)
        late = OutputRefusal(out);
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
    const QFileInfo target(out);
    const QString resolved = target.exists() ? target.canonicalFilePath() : target.absoluteFilePath();
    for (const QString &input : inputs) {
        const QFileInfo info(input);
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
    const QByteArray bytes = file.read(static_cast<qint64>(RecordSizeLimit) + 1);
    return ReadRecord(path.toStdString(), std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                      static_cast<std::size_t>(size))
        .Ok();
}

bool NamedAsKept(const QString &fileName)
{
    return ClassifyFolderFile(fileName.toStdString()) != fkOther;
}

} // namespace

QString OutputRefusal(const QString &out)
{
    if (out == QLatin1String("-"))
        return {};
    const QFileInfo target(out);
    const QString shown = QDir::toNativeSeparators(out);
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
