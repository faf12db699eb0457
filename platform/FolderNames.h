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
