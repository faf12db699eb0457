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

namespace {

bool Ascii(std::string_view bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The test Qt's own listing makes: a name that does not come back from its
// text. An ASCII name always does, and needs no conversion to tell.
bool NotInUtf8(std::string_view bytes)
{
    if (Ascii(bytes))
        return false;
    const QByteArray name(bytes.data(), static_cast<qsizetype>(bytes.size()));
    return QFile::encodeName(QFile::decodeName(name)) != name;
}

// An entry of `dir` whose name is not in UTF-8, with whether it is a folder
// (asked of the file system where the listing gives no type).
TUnnamedEntry UnnamedEntry(DIR *dir, const dirent *entry)
{
    bool isFolder = entry->d_type == DT_DIR;
    if (entry->d_type == DT_UNKNOWN) {
        struct stat status{};
        isFolder = ::fstatat(::dirfd(dir), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(status.st_mode);
    }
    return {QByteArray(entry->d_name), isFolder};
}

} // namespace
#endif

std::vector<TUnnamedEntry> EntriesNotInUtf8(const QString &folder)
{
    std::vector<TUnnamedEntry> entries;
#if !defined(_WIN32)
    const std::unique_ptr<DIR, int (*)(DIR *)> dir(::opendir(QFile::encodeName(folder).constData()), ::closedir);
    if (!dir)
        return entries;
    while (const dirent *entry = ::readdir(dir.get())) {
        if (NotInUtf8(entry->d_name))
            entries.push_back(UnnamedEntry(dir.get(), entry));
    }
#else
    (void)folder;
#endif
    return entries;
}

#if !defined(_WIN32)
namespace {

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
            // A name not in UTF-8 is passed over by Qt's own listing, and told here.
            if (NotInUtf8(bytes)) {
                if (tellUnnamed)
                    notInUtf8.push_back(UnnamedEntry(dir.get(), entry));
                continue;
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
