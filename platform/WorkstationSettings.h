#pragma once

#include <QString>
#include <QStringList>

// What the administrator sets for one workstation of a testing room, read
// once at start: the shared results folder each record is delivered to, and
// the workstation's name, the folder of its own there. On Linux a
// system-wide settings file, on Windows the machine's registry keys; the
// subject never reaches either. Credentials of a share never go here: the
// system's mount holds them.
struct TWorkstationSettings
{
    QString Share;       // the shared results folder, absolute; empty: records stay local
    QString Workstation; // the workstation's folder name on the share: letters, digits, '-' and '_'
    QStringList Problems; // each bad setting, in the examiner's words; any one keeps the records local

    bool Delivers() const { return !Share.isEmpty() && Problems.isEmpty(); }
    // <share>/<workstation>: where this workstation's records go.
    QString WorkstationFolder() const;
};

// The setting names, the same in the file and in the registry.
inline constexpr const char *ShareSettingName = "ResultsShare";
inline constexpr const char *WorkstationSettingName = "Workstation";

// Where the settings are: /etc/xdg/TORVEL.12Viri/torvel12.conf on Linux,
// HKEY_LOCAL_MACHINE\Software\TORVEL.12Viri on Windows.
QString SystemSettingsPath();

// Reads and checks the settings from `path` (an INI file; on Windows a
// registry key when it starts with "HKEY_"). No share set: nothing to check,
// no problem. The workstation's name is the host name when none is set.
TWorkstationSettings ReadWorkstationSettings(const QString &path = SystemSettingsPath());

// The same check for values already read, for the tests and for the reader.
TWorkstationSettings CheckWorkstationSettings(const QString &share, const QString &workstation,
                                              const QString &hostName);

// The workstation's name reduced to letters, digits, '-' and '_' (as the
// subject code in a file name); empty when nothing of it is left, so that no
// name can lead out of the share: no separator, no "..", no drive letter.
QString WorkstationFolderName(const QString &name);
