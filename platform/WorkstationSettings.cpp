/*
 * Turns two configured values, the results share and the workstation name, into checked settings.
 * The reader fetches them from the INI file or registry and passes them on, with the host name, to
 * the check, which also works on its own. The check gathers problems instead of stopping at the
 * first, so one start can report both a bad share and a bad name. A bad share is still stored; it
 * is the problem list that rules out delivery.
 */
#include "platform/WorkstationSettings.h"

#include "platform/RecordStore.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QSysInfo>

namespace {

// A value as text: an INI value with a comma in it reads as a list.
QString TextOf(const QVariant &value)
{
    // toString() on a list of several items gives an empty string, so the parts are joined again.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

// The names Windows keeps for its devices, whatever the case: a folder of
// that name cannot be made on a Windows share.
bool IsDeviceName(const QString &name)
{
    static const QStringList devices{QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"),
                                     QStringLiteral("NUL")};
    const QString upper = name.toUpper();
    if (devices.contains(upper))
        return true;
    // Exactly four characters ending in 1 to 9: "lpt3" matches, "COM0" and "COM10" do not. The
    // size test comes first and keeps at(3) in range.
    return upper.size() == 4 && (upper.startsWith(QLatin1String("COM")) || upper.startsWith(QLatin1String("LPT")))
           && upper.at(3) >= QLatin1Char('1') && upper.at(3) <= QLatin1Char('9');
}

} // namespace

QString TWorkstationSettings::WorkstationFolder() const
{
    // With either part empty, joining would give a wrong path such as "/name". Problems are not
    // looked at here, so Delivers() has to be asked separately.
    return Share.isEmpty() || Workstation.isEmpty() ? QString() : Share + QLatin1Char('/') + Workstation;
}

QString SystemSettingsPath()
{
#if defined(_WIN32)
    return QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\TORVEL.12Viri");
#else
    return QStringLiteral("/etc/xdg/TORVEL.12Viri/torvel12.conf");
#endif
}

QString WorkstationFolderName(const QString &name)
{
    // SafeCodePart keeps letters, digits and '-', and turns every other run
    // into one '_' inside; with nothing kept it gives a stand-in name, which
    // a workstation must not get.
    bool kept = false;
    for (const QChar ch : name)
        kept = kept || ch.isLetterOrNumber() || ch == QLatin1Char('-');
    return kept ? TRecordStore::SafeCodePart(name) : QString();
}

TWorkstationSettings CheckWorkstationSettings(const QString &share, const QString &workstation,
                                              const QString &hostName)
{
    TWorkstationSettings settings;
    const QString shareText = share.trimmed();
    // The workstation name is not checked either, so a bad one goes unreported while no share is
    // set.
    if (shareText.isEmpty())
        return settings; // no share: the records stay where they are, as always
    const QString shownShare = QDir::toNativeSeparators(shareText);
    const QFileInfo info(shareText);
    // At most one problem is noted for the share. The relative test comes first, because exists()
    // would resolve such a path against the current directory.
    if (QDir::isRelativePath(shareText))
        settings.Problems << QStringLiteral("общая папка результатов «%1» задана не полным путём").arg(shownShare);
    else if (!info.exists())
        settings.Problems << QStringLiteral("общая папка результатов «%1» не найдена").arg(shownShare);
    else if (!info.isDir())
        settings.Problems << QStringLiteral("общая папка результатов «%1» — не папка").arg(shownShare);
    // Drops a trailing slash, so "/mnt/results/" becomes "/mnt/results" before the workstation's
    // name is appended.
    settings.Share = QDir::cleanPath(shareText);

    const bool named = !workstation.trimmed().isEmpty();
    const QString name = named ? workstation.trimmed() : hostName;
    settings.Workstation = WorkstationFolderName(name);
    // Tests the reduced name, the one the folder would get. An empty name is no device name and
    // falls to the next branch.
    if (IsDeviceName(settings.Workstation)) {
        settings.Problems << QStringLiteral("имя рабочего места «%1» занято системой Windows").arg(name);
        settings.Workstation.clear();
    } else if (settings.Workstation.isEmpty()) {
        settings.Problems << (named ? QStringLiteral("имя рабочего места «%1» не содержит ни букв, ни цифр").arg(name)
                                    : QStringLiteral("имя компьютера «%1» не годится для имени рабочего места: "
                                                     "задайте его в настройках")
                                          .arg(name));
    }
    return settings;
}

TWorkstationSettings ReadWorkstationSettings(const QString &path)
{
    const QSettings::Format format =
        path.startsWith(QLatin1String("HKEY_")) ? QSettings::NativeFormat : QSettings::IniFormat;
    const QSettings file(path, format);
    TWorkstationSettings settings =
        CheckWorkstationSettings(TextOf(file.value(QLatin1String(ShareSettingName))),
                                 TextOf(file.value(QLatin1String(WorkstationSettingName))),
                                 QSysInfo::machineHostName());
    // Put ahead of the other problems, since an unreadable file may be what caused them.
    if (file.status() == QSettings::FormatError)
        settings.Problems.prepend(QStringLiteral("файл настроек «%1» не читается").arg(QDir::toNativeSeparators(path)));
    return settings;
}
