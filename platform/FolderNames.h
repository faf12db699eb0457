#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// An entry of a folder whose name is not UTF-8. Qt's folder listing passes
// such entries over, as no Qt string can name them; the examiner's tool reads
// them here so that it can say what it could not read.
struct TUnnamedEntry
{
    QByteArray Name;      // the name's bytes, as the file system holds them
    bool Folder = false;  // a folder (not a link to one)
};

// The entries of `folder` (not of its subfolders) whose names are not UTF-8.
// Empty for a folder that cannot be listed, and on Windows, where every name
// is Unicode.
std::vector<TUnnamedEntry> EntriesNotInUtf8(const QString &folder);

#if !defined(_WIN32)
#include <functional>

// An entry of a folder tree as one pass of the system's listing gives it.
struct TWalkedEntry
{
    const QString &Path;       // the folder's path, a slash, the entry's name
    qsizetype NameAt = 0;      // where the name starts in Path
    bool PlainFile = false;    // a regular file, no link
    bool Entered = false;      // a folder, no link: its entries follow this one
    bool ListedFolder = false; // a folder or a link to one
};

// Every entry of `folder` and of its subfolders, as Qt's recursive listing
// (QDirIterator, Subdirectories, every kind of entry, links not followed) gives
// them: each folder's entries in the system's order, a subfolder's entries
// right after its own. Before a folder's entries, `listed` gets the folder's
// path, how many entries follow and the names that are not UTF-8
// (EntriesNotInUtf8), from the same pass: for the walked folder, and for a
// subfolder when `entry` returned true for it (else none). One readdir pass
// per folder; a stat only where the listing gives no entry type.
void WalkFolderTree(const QString &folder, const std::function<bool(const TWalkedEntry &)> &entry,
                    const std::function<void(const QString &, qsizetype, std::vector<TUnnamedEntry> &&)> &listed);
#endif
