// The real program on the windows platform under a stand-in taskbar: it hides
// the taskbar at start, opens the About box on the system command 1025, shows
// the taskbar again when its window closes, and its guard shows it after a
// kill.
#include "tests/support/StandInTaskbar.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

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

std::wstring ProgramCommandLine()
{
    // The build's path; under Wine the Unix root is the drive Z:.
    std::wstring program = Utf8ToWide(TORVEL_PROGRAM);
    if (!program.empty() && program[0] == L'/')
        program = L"Z:" + program;
    return L"\"" + program + L"\" -platform windows";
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
