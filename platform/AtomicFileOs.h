#pragma once

#include <QByteArray>
#include <QString>

// The system's part of writing a file atomically, one implementation per
// system (AtomicFilePosix.cpp, AtomicFileWin32.cpp), for AtomicFile.cpp.
namespace AtomicFile {

// The system's error code (errno, or GetLastError() on Windows); 0 is success.
using TOsError = unsigned long;

// The common reasons in the examiner's language, then the system's own text.
QString OsText(TOsError error);

// "Не удалось создать папку «...»: ..." with the folder in native separators.
QString FolderReason(const QString &folder, const QString &osText);

// The prefix of the temporary files of the file `targetName`.
QString TempPrefix(const QString &targetName);

// Whether the folder itself refused a new file (no access, read-only).
bool RefusedByFolder(TOsError error);

// The error of a first save that found every counter's name taken.
TOsError NamesTakenError();

// Writes the bytes into a new temporary file beside the target, flushed to
// the disk and closed. Returns 0 or the system's error; `creating` says
// whether the file could not even be made.
TOsError WriteTemp(const QString &folder, const QString &targetName, const QByteArray &bytes, QString &tempPath,
                   bool &creating);

// Gives the complete temporary file the name `path`, exclusively: `taken`
// (and an error) when a file has that name.
TOsError ClaimName(const QString &tempPath, const QString &path, bool &taken);

// Replaces the target by the complete temporary file in one step.
TOsError MoveOver(const QString &tempPath, const QString &target);

void RemoveFile(const QString &path);

// The system's error code for an error number the C runtime's file calls
// left (the journal's descriptor); 0 when the system has no code of its own
// for it.
TOsError FromRuntimeError(int error);

// Makes the renaming itself durable.
TOsError SyncFolder(const QString &folder);

// Whether a process of this user's with the number `id` is running: the
// writer of a temporary file, from the number in its name.
bool ProcessRunning(unsigned long long id);

} // namespace AtomicFile
