// The real program on the windows platform under a stand-in taskbar: it hides
// the taskbar at start, opens the About box on the system command 1025, shows
// the taskbar again when its window closes, and its guard shows it after a
// kill; and it carries the program's icon and version information.
// TORVEL_PROGRAM_UNDER_TEST (a Windows path) runs an installed program instead
// of the build's.
#include "tests/support/StandInTaskbar.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#ifndef TORVEL_PROGRAM
#error "TORVEL_PROGRAM: the path of the built program"
#endif

namespace {

constexpr int StartTimeout = 60000;

// A visible top-level window of the process with the title given.
HWND FindProcessWindow(DWORD process, const wchar_t *title)
{
    struct TSearch
    {
        DWORD Process;
        const wchar_t *Title;
        HWND Found;
    } search{process, title, nullptr};
    ::EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto *s = reinterpret_cast<TSearch *>(data);
            DWORD owner = 0;
            ::GetWindowThreadProcessId(window, &owner);
            wchar_t text[64] = {};
            ::GetWindowTextW(window, text, 64);
            if (owner == s->Process && ::IsWindowVisible(window) && std::wstring(text) == s->Title) {
                s->Found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.Found;
}

std::wstring ProgramPath()
{
    if (const char *installed = std::getenv("TORVEL_PROGRAM_UNDER_TEST"); installed && *installed)
        return Utf8ToWide(installed);
    // The build's path; under Wine the Unix root is the drive Z:.
    std::wstring program = Utf8ToWide(TORVEL_PROGRAM);
    if (!program.empty() && program[0] == L'/')
        program = L"Z:" + program;
    return program;
}

std::wstring ProgramCommandLine()
{
    return L"\"" + ProgramPath() + L"\" -platform windows";
}

// A string of the program's version information (its Russian block), or
// "(none)".
std::wstring VersionString(const std::vector<char> &info, const wchar_t *name)
{
    void *value = nullptr;
    UINT length = 0;
    const std::wstring path = std::wstring(L"\\StringFileInfo\\041904b0\\") + name;
    if (!::VerQueryValueW(info.data(), path.c_str(), &value, &length) || length == 0)
        return L"(none)";
    return std::wstring(static_cast<const wchar_t *>(value));
}

class WindowsProgram : public testing::Test
{
protected:
    // Starts the program and waits for its main window and the hidden taskbar.
    void Start()
    {
        m_program = std::make_unique<TChildProcess>(ProgramCommandLine());
        ASSERT_TRUE(m_program->Started());
        ASSERT_TRUE(WaitFor([&] { return (m_main = FindProcessWindow(m_program->Id(), L"TORVEL.12Viri")); },
                            StartTimeout))
            << "no main window";
        ASSERT_TRUE(m_taskbar.WaitVisible(false, 10000)) << "the taskbar was not hidden";
    }

    TStandInTaskbar m_taskbar;
    std::unique_ptr<TChildProcess> m_program;
    HWND m_main = nullptr;
};

} // namespace

TEST_F(WindowsProgram, OpensAboutOnItsSystemCommandAndShowsTheTaskbarAtClose)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_EQ(FindProcessWindow(m_program->Id(), L"About"), nullptr);

    ::PostMessageW(m_main, WM_SYSCOMMAND, 1025, 0);
    EXPECT_TRUE(WaitFor([&] { return FindProcessWindow(m_program->Id(), L"About") != nullptr; }, 10000))
        << "the About box did not open";

    ::PostMessageW(m_main, WM_CLOSE, 0, 0);
    EXPECT_EQ(m_program->Wait(20000), 0u);
    EXPECT_TRUE(m_taskbar.WaitVisible(true, 5000));
}

TEST_F(WindowsProgram, AKilledProgramsTaskbarIsShownByItsGuard)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    ::Sleep(500); // the guard starts right after the hiding
    m_program->Kill();
    EXPECT_NE(m_program->Wait(10000), static_cast<DWORD>(STILL_ACTIVE));
    EXPECT_TRUE(m_taskbar.WaitVisible(true, 10000)) << "the guard did not show the taskbar";
}

TEST(WindowsProgramFile, CarriesTheProgramsIconAndTheProductsVersion)
{
    const std::wstring program = ProgramPath();
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(program.c_str(), &ignored);
    ASSERT_GT(size, 0u) << "no version information";
    std::vector<char> info(size);
    ASSERT_TRUE(::GetFileVersionInfoW(program.c_str(), 0, size, info.data()));
    EXPECT_EQ(VersionString(info, L"ProductName"), L"TORVEL.12Viri");
    EXPECT_EQ(VersionString(info, L"ProductVersion"), Utf8ToWide(TORVEL_VERSION));
    EXPECT_EQ(VersionString(info, L"OriginalFilename"), L"torvel12.exe");
    EXPECT_EQ(VersionString(info, L"CompanyName"), L"Разработчики TORVEL.12Viri");

    // The first icon group, the one Explorer and the shortcuts show, with the
    // small and the large sizes.
    HMODULE module = ::LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr);
    for (const int side : {16, 32, 48, 256}) {
        HICON icon = static_cast<HICON>(::LoadImageW(module, MAKEINTRESOURCEW(1), IMAGE_ICON, side, side, 0));
        EXPECT_NE(icon, nullptr) << side;
        if (icon) {
            ICONINFO parts = {};
            ASSERT_TRUE(::GetIconInfo(icon, &parts));
            BITMAP bitmap = {};
            ::GetObjectW(parts.hbmColor, sizeof bitmap, &bitmap);
            EXPECT_EQ(bitmap.bmWidth, side);
            ::DeleteObject(parts.hbmColor);
            ::DeleteObject(parts.hbmMask);
            ::DestroyIcon(icon);
        }
    }
    ::FreeLibrary(module);
}
