#include "platform/FolderNames.h"

#include <QFile>

#if !defined(_WIN32)
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <string_view>
#endif

std::vector<TUnnamedEntry> EntriesNotInUtf8(const QString &folder)
{
    std::vector<TUnnamedEntry> entries;
#if !defined(_WIN32)
    const std::unique_ptr<DIR, int (*)(DIR *)> dir(::opendir(QFile::encodeName(folder).constData()), ::closedir);
    if (!dir)
        return entries;
    while (const dirent *entry = ::readdir(dir.get())) {
        const std::string_view bytes(entry->d_name);
        // An ASCII name always comes back from its text: no conversion asked
        // for the names of a results folder, which are all ASCII.
        if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
            continue;
        const QByteArray name(entry->d_name);
        // The test Qt's own listing makes: a name that does not come back from its text.
        if (QFile::encodeName(QFile::decodeName(name)) == name)
            continue;
        bool isFolder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN) {
            struct stat status{};
            isFolder = ::fstatat(::dirfd(dir.get()), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0
                       && S_ISDIR(status.st_mode);
        }
        entries.push_back({name, isFolder});
    }
#else
    (void)folder;
#endif
    return entries;
}
