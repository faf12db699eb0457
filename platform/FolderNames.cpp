#include "platform/FolderNames.h"

#include <QFile>

#if !defined(_WIN32)
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <string>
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

#if !defined(_WIN32)
namespace {

bool Ascii(std::string_view bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// A folder's entry as the listing gave it, before its name is made a Qt
// string: where its name lies in the folder's one buffer of names.
struct TListedName
{
    std::size_t At = 0;
    std::size_t Size = 0;
    unsigned char Type = DT_UNKNOWN;
};

void WalkFolder(const QString &folder, const std::function<bool(const TWalkedEntry &)> &entry,
                const std::function<void(const QString &, qsizetype, std::vector<TUnnamedEntry> &&)> &listed,
                bool tellUnnamed)
{
    std::string buffer; // the names, one after another
    std::vector<TListedName> names;
    std::vector<TUnnamedEntry> notInUtf8;
    {
        const std::unique_ptr<DIR, int (*)(DIR *)> dir(::opendir(QFile::encodeName(folder).constData()), ::closedir);
        if (!dir)
            return;
        while (const dirent *entry = ::readdir(dir.get())) {
            const std::string_view bytes(entry->d_name);
            if (bytes == "." || bytes == "..")
                continue;
            // The test Qt's own listing makes: a name that does not come back
            // from its text is passed over there, and told here.
            if (!Ascii(bytes)) {
                const QByteArray name(entry->d_name);
                if (QFile::encodeName(QFile::decodeName(name)) != name) {
                    if (tellUnnamed) {
                        bool isFolder = entry->d_type == DT_DIR;
                        if (entry->d_type == DT_UNKNOWN) {
                            struct stat status{};
                            isFolder = ::fstatat(::dirfd(dir.get()), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0
                                       && S_ISDIR(status.st_mode);
                        }
                        notInUtf8.push_back({name, isFolder});
                    }
                    continue;
                }
            }
            names.push_back({buffer.size(), bytes.size(), entry->d_type});
            buffer += bytes;
        }
    }
    listed(folder, static_cast<qsizetype>(names.size()), std::move(notInUtf8));
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    QString path;
    for (const TListedName &name : names) {
        const std::string_view bytes(buffer.data() + name.At, name.Size);
        path = prefix;
        if (Ascii(bytes))
            path += QLatin1String(bytes.data(), static_cast<qsizetype>(bytes.size()));
        else
            path += QFile::decodeName(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())));
        TWalkedEntry walked{path, prefix.size()};
        if (name.Type == DT_REG) {
            walked.PlainFile = true;
        } else if (name.Type == DT_DIR) {
            walked.Entered = walked.ListedFolder = true;
        } else if (name.Type == DT_LNK || name.Type == DT_UNKNOWN) {
            // By the whole path, as Qt asks of an entry the listing gave no type.
            const QByteArray native = QFile::encodeName(path);
            struct stat status{};
            const bool named = ::lstat(native.constData(), &status) == 0;
            if (name.Type == DT_UNKNOWN && named) {
                walked.PlainFile = S_ISREG(status.st_mode);
                walked.Entered = S_ISDIR(status.st_mode);
            }
            walked.ListedFolder = walked.Entered
                                  || (named && S_ISLNK(status.st_mode) && ::stat(native.constData(), &status) == 0
                                      && S_ISDIR(status.st_mode));
        }
        const bool tellItsUnnamed = entry(walked);
        if (walked.Entered)
            WalkFolder(path, entry, listed, tellItsUnnamed); // its own path for its entries: ours is left as it is
    }
}

} // namespace

void WalkFolderTree(const QString &folder, const std::function<bool(const TWalkedEntry &)> &entry,
                    const std::function<void(const QString &, qsizetype, std::vector<TUnnamedEntry> &&)> &listed)
{
    WalkFolder(folder, entry, listed, true);
}
#endif
