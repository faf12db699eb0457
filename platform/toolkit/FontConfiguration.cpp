#include "platform/toolkit/FontConfiguration.h"

#ifdef TORVEL_HAVE_FONTCONFIG

#include <fontconfig/fontconfig.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

namespace {

std::string FileText(const std::string &path)
{
    std::string text;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    return text;
}

bool IsFolder(const std::string &path)
{
    struct stat info{};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The system's rendering settings (hinting, antialiasing, LCD filter, bitmap
// scaling): the rules of its configuration files numbered 10 to 19,
// fontconfig's place for rendering options, in their order, taken into the
// one document parsed here (parsing them file by file costs more than all the
// rest). The per-face tweaks numbered 20 to 29 only touch faces at sizes the
// program never shows. The folder is found through the new configuration:
// asking without one would load the system's whole configuration.
std::string RenderingSettingRules(FcConfig *config)
{
    FcChar8 *folder = FcConfigGetFilename(config, reinterpret_cast<const FcChar8 *>("conf.d"));
    if (!folder)
        return {};
    const std::string path(reinterpret_cast<const char *>(folder));
    FcStrFree(folder);
    std::vector<std::string> files;
    if (DIR *dir = ::opendir(path.c_str())) {
        while (const dirent *entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            const bool rendering = name.size() > 8 && name[0] == '1' && name[1] >= '0' && name[1] <= '9'
                                   && name[2] == '-' && name.compare(name.size() - 5, 5, ".conf") == 0;
            if (rendering) {
                std::string file = path;
                file += '/';
                file += name;
                files.push_back(std::move(file));
            }
        }
        ::closedir(dir);
    }
    std::sort(files.begin(), files.end());
    std::string rules;
    for (const std::string &file : files) {
        const std::string text = FileText(file);
        const std::string::size_type open = text.find("<fontconfig>");
        const std::string::size_type close = text.rfind("</fontconfig>");
        if (open != std::string::npos && close != std::string::npos && close > open) {
            rules.append(text, open + 12, close - open - 12);
            rules += '\n';
        }
    }
    return rules;
}

std::string EscapedForXml(const std::string &text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c;
        }
    }
    return out;
}

// Folders, caches, the rendering rules, and the generic names: "sans-serif", "serif" and
// "monospace" prefer the faces the system's configuration prefers among those
// here, the metric-compatible faces stand for the Windows families, and a
// family without a generic name gets "sans-serif", as the system does it.
std::string ConfigurationText(const std::vector<std::string> &folders, const std::string &renderingRules)
{
    std::string xml = "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                      "<fontconfig>\n";
    for (const std::string &folder : folders)
        xml += "<dir>" + EscapedForXml(folder) + "</dir>\n";
    xml += R"(<cachedir>/var/cache/fontconfig</cachedir>
<cachedir prefix="xdg">fontconfig</cachedir>
<alias binding="same"><family>Arial</family><accept><family>Liberation Sans</family></accept></alias>
<alias binding="same"><family>Times New Roman</family><accept><family>Liberation Serif</family></accept></alias>
<alias binding="same"><family>Courier New</family><accept><family>Liberation Mono</family></accept></alias>
<alias><family>Sans Serif</family><prefer><family>sans-serif</family></prefer></alias>
<alias><family>sans-serif</family><prefer><family>DejaVu Sans</family><family>Liberation Sans</family></prefer></alias>
<alias><family>serif</family><prefer><family>DejaVu Serif</family><family>Liberation Serif</family></prefer></alias>
<alias><family>monospace</family><prefer><family>DejaVu Sans Mono</family><family>Liberation Mono</family></prefer></alias>
<match target="pattern">
  <test qual="all" name="family" compare="not_eq"><string>sans-serif</string></test>
  <test qual="all" name="family" compare="not_eq"><string>serif</string></test>
  <test qual="all" name="family" compare="not_eq"><string>monospace</string></test>
  <edit name="family" mode="append_last"><string>sans-serif</string></edit>
</match>
)";
    xml += renderingRules;
    xml += "</fontconfig>\n";
    return xml;
}

bool HasFamily(FcConfig *config, const std::string &family)
{
    FcPattern *pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(family.c_str()));
    FcObjectSet *objects = FcObjectSetBuild(FC_FILE, nullptr);
    FcFontSet *found = FcFontList(config, pattern, objects);
    const bool has = found && found->nfont > 0;
    if (found)
        FcFontSetDestroy(found);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return has;
}

} // namespace

TFontConfigurationRequest ProgramFontRequest()
{
    // Debian's folders of the metric-compatible faces and of the default face.
    return {{"/usr/share/fonts/truetype/liberation2", "/usr/share/fonts/truetype/liberation",
             "/usr/share/fonts/truetype/dejavu"},
            {"Liberation Sans", "Liberation Serif", "Liberation Mono", "DejaVu Sans"}};
}

bool UseOwnFontConfiguration(const TFontConfigurationRequest &request)
{
    std::vector<std::string> folders;
    for (const std::string &folder : request.Folders) {
        if (IsFolder(folder))
            folders.push_back(folder);
    }
    if (folders.empty())
        return false;
    FcConfig *config = FcConfigCreate();
    if (!config)
        return false;
    const std::string text = ConfigurationText(folders, RenderingSettingRules(config));
    bool ok = FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8 *>(text.c_str()), FcFalse)
         && FcConfigBuildFonts(config);
    for (const std::string &family : request.Families)
        ok = ok && HasFamily(config, family);
    ok = ok && FcConfigSetCurrent(config);
    // In force, fontconfig holds a reference of its own.
    FcConfigDestroy(config);
    return ok;
}

#else

TFontConfigurationRequest ProgramFontRequest()
{
    return {};
}

bool UseOwnFontConfiguration(const TFontConfigurationRequest &)
{
    return false;
}

#endif
