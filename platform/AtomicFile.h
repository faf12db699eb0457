#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// Writing the record files so that a crash or a power cut leaves either the
// previous complete version or the new one: a new temporary file beside the
// target, written, flushed to the disk, then moved onto its name in one step.
// When writing fails, the reason is in the examiner's words (Russian), then
// the system's own text. The steps are put together once (AtomicFile.cpp);
// the system calls are in one file per system (AtomicFilePosix.cpp,
// AtomicFileWin32.cpp).
namespace AtomicFile {

// Creates the folder when it is missing, with its missing parents; the folder
// itself for the user alone. A folder that exists keeps what it has.
bool EnsureFolder(const QString &folder, QString &reason);

// How a first save chooses its name: the name for each counter, and whether
// something the exclusive claim cannot see holds it (`ownTemp` is the save's
// own temporary file, not to be counted).
struct TNameChoice
{
    std::function<QString(int counter)> NameFor;
    std::function<bool(const QString &name, const QString &ownTemp)> Taken;
    int LastCounter = 1;
};

// Writes the bytes under the first free name from `counter` on, exclusively:
// two runs never take the same name, and the name never shows an incomplete
// file. Sets `counter` and `file` (the full path) to the name taken.
bool WriteNewFile(const QString &folder, const QByteArray &bytes, const TNameChoice &names, int &counter,
                  QString &file, QString &reason);

// Replaces the file `path` in `folder` by the bytes in one step.
bool OverwriteFile(const QString &folder, const QString &path, const QByteArray &bytes, QString &reason);

// Why the journal's file could not take its lines, from the C runtime's
// error number that its calls left: the examiner's words, then the system's.
QString JournalReason(const QString &file, int runtimeError);

} // namespace AtomicFile

// The answer journal's file: appended to, line by line, through a C runtime
// descriptor (-1: none); errno tells why a call failed.
namespace JournalFile {

// Creates the file for appending, never one that exists, readable by the
// user alone.
int OpenNew(const QString &path);
long long WriteSome(int fd, const char *data, qsizetype size);
void SyncFile(int fd);
void CloseFile(int fd);

} // namespace JournalFile
