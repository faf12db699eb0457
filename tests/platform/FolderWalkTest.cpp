// The one-pass folder walk against Qt's own recursive listing and the
// separate listing of names that are not UTF-8, which it stands in for: the
// same entries, in the same order, with the same types.
#include "platform/FolderNames.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

struct TSeen
{
    QString Path;
    bool PlainFile = false;
    bool Entered = false;
    bool ListedFolder = false;
    bool operator==(const TSeen &) const = default;
};

void PrintTo(const TSeen &seen, std::ostream *out)
{
    *out << seen.Path.toStdString() << " plain " << seen.PlainFile << " entered " << seen.Entered << " folder "
         << seen.ListedFolder;
}

// By the name's bytes: a name not in UTF-8 has no Qt string.
void Touch(const QByteArray &path)
{
    const int fd = ::creat(path.constData(), 0644);
    ASSERT_GE(fd, 0) << path.constData();
    ::close(fd);
}

// Every kind of entry a results folder may hold: nested folders, a hidden
// file, a FIFO, a link that leads nowhere, a link to a folder (listed, not
// entered), and names that are not UTF-8, of a file and of a folder, at the
// top and further down.
// Removes the tree by its bytes: Qt's removal does not see the names that are not UTF-8.
struct TTreeRemoval
{
    QString Root;
    ~TTreeRemoval()
    {
        std::error_code ignored;
        std::filesystem::remove_all(QFile::encodeName(Root).toStdString(), ignored);
    }
};

QString MakeTree(const QTemporaryDir &temporary)
{
    const QByteArray root = QFile::encodeName(temporary.path() + QStringLiteral("/tree"));
    EXPECT_EQ(::mkdir(root.constData(), 0755), 0);
    for (const char *folder : {"/a", "/a/b", "/a/b/c", "/пусто", "/a/\xfe", "/a/b/\xfd"})
        EXPECT_EQ(::mkdir((root + folder).constData(), 0755), 0) << folder;
    for (const char *file : {"/1.txt", "/.hidden", "/a/2.txt", "/a/b/3.journal.txt", "/a/b/c/4.txt",
                             "/a/\xff-5.txt", "/a/\xfe/6.txt", "/имя.txt", "/\xc3\x28.txt"})
        Touch(root + file);
    EXPECT_EQ(::mkfifo((root + "/a/fifo.txt").constData(), 0644), 0);
    EXPECT_EQ(::symlink("/nowhere/at/all", (root + "/a/b/dangling.txt").constData()), 0);
    EXPECT_EQ(::symlink("../a", (root + "/a/b/c/up").constData()), 0);
    return QFile::decodeName(root);
}

std::vector<TSeen> QtListing(const QString &root)
{
    std::vector<TSeen> seen;
    QDirIterator it(root, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo &info = it.fileInfo();
        seen.push_back({path, info.isFile() && !info.isSymLink(), info.isDir() && !info.isSymLink(), info.isDir()});
    }
    return seen;
}

TEST(FolderWalk, GivesQtsListingWithTheNamesNotInUtf8OfEachFolder)
{
    const QTemporaryDir temporary;
    ASSERT_TRUE(temporary.isValid());
    const QString tree = MakeTree(temporary);
    const TTreeRemoval removal{tree};
    // The root as typed, with and without its slash: the entries' paths follow it.
    for (const QString &root : {tree, tree + QLatin1Char('/')}) {
        SCOPED_TRACE(root.toStdString());
        std::vector<TSeen> walked;
        std::vector<std::pair<QString, std::vector<TUnnamedEntry>>> unnamed;
        WalkFolderTree(
            root,
            [&](const TWalkedEntry &entry) {
                walked.push_back({entry.Path, entry.PlainFile, entry.Entered, entry.ListedFolder});
                EXPECT_EQ(entry.Path.mid(entry.NameAt), QFileInfo(entry.Path).fileName());
                return true;
            },
            [&](const QString &folder, qsizetype, std::vector<TUnnamedEntry> &&entries) {
                unnamed.emplace_back(folder, std::move(entries));
            });
        EXPECT_EQ(walked, QtListing(root));

        // Each folder read, the root first, then every folder entered, in the walk's order.
        std::vector<QString> folders{root};
        for (const TSeen &seen : walked) {
            if (seen.Entered)
                folders.push_back(seen.Path);
        }
        ASSERT_EQ(unnamed.size(), folders.size());
        int told = 0;
        for (std::size_t i = 0; i < folders.size(); ++i) {
            EXPECT_EQ(unnamed[i].first, folders[i]);
            const std::vector<TUnnamedEntry> expected = EntriesNotInUtf8(folders[i]);
            ASSERT_EQ(unnamed[i].second.size(), expected.size()) << folders[i].toStdString();
            for (std::size_t e = 0; e < expected.size(); ++e) {
                EXPECT_EQ(unnamed[i].second[e].Name, expected[e].Name);
                EXPECT_EQ(unnamed[i].second[e].Folder, expected[e].Folder);
                ++told;
            }
        }
        EXPECT_EQ(told, 4); // \xc3\x28.txt at the top; \xfe and \xff-5.txt in a; \xfd in a/b
    }
}

// A folder the caller does not want told (one it refuses as a whole) is still
// walked, and its subfolders are told again.
TEST(FolderWalk, AFolderNotToldIsStillWalked)
{
    const QTemporaryDir temporary;
    ASSERT_TRUE(temporary.isValid());
    const QString root = MakeTree(temporary);
    const TTreeRemoval removal{root};
    std::vector<QString> walked;
    std::vector<std::pair<QString, std::size_t>> told;
    WalkFolderTree(
        root,
        [&](const TWalkedEntry &entry) {
            walked.push_back(entry.Path);
            return entry.Path != root + QStringLiteral("/a");
        },
        [&](const QString &folder, qsizetype, std::vector<TUnnamedEntry> &&entries) {
            told.emplace_back(folder.mid(root.size()), entries.size());
        });
    EXPECT_EQ(walked.size(), QtListing(root).size());
    const std::vector<std::pair<QString, std::size_t>> expected{{QString(), 1},
                                                                {QStringLiteral("/a"), 0},
                                                                {QStringLiteral("/a/b"), 1},
                                                                {QStringLiteral("/a/b/c"), 0},
                                                                {QStringLiteral("/пусто"), 0}};
    std::vector<std::pair<QString, std::size_t>> sorted = told;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, expected);
}

TEST(FolderWalk, AFolderThatCannotBeListedGivesNothing)
{
    int calls = 0;
    WalkFolderTree(
        QStringLiteral("/nowhere/at/all"), [&](const TWalkedEntry &) { return ++calls, true; },
        [&](const QString &, qsizetype, std::vector<TUnnamedEntry> &&) { ++calls; });
    EXPECT_EQ(calls, 0);
}

} // namespace
#endif
