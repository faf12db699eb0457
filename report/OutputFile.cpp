#include "report/OutputFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdio>

bool WriteOutput(const QString &out, const QByteArray &bytes, QString &error)
{
    if (out == QLatin1String("-")) {
        const bool ok = std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout)
                            == static_cast<std::size_t>(bytes.size())
                        && std::fflush(stdout) == 0;
        if (!ok)
            error = QStringLiteral("Не удалось записать в стандартный вывод");
        return ok;
    }
    QSaveFile file(out);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        error = QStringLiteral("Не удалось записать файл «%1»: %2")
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
