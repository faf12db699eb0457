// The program where no X11 desktop waits for it: no display at all, the run
// script that makes a virtual one, and a desktop we have no services for
// (Qt's VNC platform, used through a VNC connection of the test's own), where
// the program's own system menu leads to the About box and an examination.
#include "tests/system/SystemSupport.h"
#include "tests/system/VncClient.h"
#include "tests/support/XvfbFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <regex>

namespace {
namespace fs = std::filesystem;

constexpr const char *MainTitle = "TORVEL.12Viri";
constexpr const char *AboutTitle = "About";
constexpr std::uint32_t KeyReturn = 0xff0d;
constexpr std::uint32_t KeyTab = 0xff09;
constexpr std::uint32_t KeyUp = 0xff52;

// A folder of the test's own, with the program's home and runtime folder.
class WithoutX11Desktop : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "torvel-nodesk-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        fs::create_directories(m_dir + "/home");
        fs::create_directory(m_dir + "/run");
        fs::permissions(m_dir + "/run", fs::perms::owner_all, fs::perm_options::replace);
    }
    void TearDown() override
    {
        if (HasFailure())
            std::cerr << "--- output:\n" << ReadFile(Log()) << "---\n";
        std::error_code error;
        fs::remove_all(m_dir, error);
    }

    std::string Log() const { return m_dir + "/output.log"; }
    std::vector<std::string> Environment(const std::map<std::string, std::optional<std::string>> &changes = {}) const
    {
        return ProgramEnvironment(m_dir, changes);
    }
    // The record files holding this many CR LF pairs.
    int RecordsWith(std::size_t crLfPairs) const
    {
        int found = 0;
        std::error_code error;
        for (const auto &entry : fs::directory_iterator(m_dir + "/home/Documents/TORVEL.12Viri", error)) {
            const std::string text = ReadFile(entry.path().string());
            std::size_t pairs = 0;
            for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2))
                ++pairs;
            found += pairs == crLfPairs;
        }
        return found;
    }

    std::string m_dir;
};

// An X display number nothing uses: neither its socket nor its lock exists.
std::string UnusedDisplay()
{
    for (int number = 900; number < 1000; ++number) {
        const std::string n = std::to_string(number);
        if (!fs::exists("/tmp/.X11-unix/X" + n) && !fs::exists("/tmp/.X" + n + "-lock"))
            return ":" + n;
    }
    return ":999";
}

// "unused" as DISPLAY or an argument stands for a display nothing uses.
struct TNoDisplayCase
{
    const char *Name;
    std::vector<std::string> Arguments;
    std::map<std::string, std::optional<std::string>> Changes;
    const char *Said;
};

void PrintTo(const TNoDisplayCase &c, std::ostream *out)
{
    *out << c.Name;
}

class NoDisplay : public WithoutX11Desktop, public testing::WithParamInterface<TNoDisplayCase>
{
};

// One plain line and a failure exit, never the toolkit's abort.
TEST_P(NoDisplay, SaysSoInOneLineAndFails)
{
    const TNoDisplayCase &c = GetParam();
    auto changes = c.Changes;
    if (changes.count("DISPLAY") && changes["DISPLAY"] == std::string("unused"))
        changes["DISPLAY"] = UnusedDisplay();
    std::vector<std::string> argv{TORVEL_PROGRAM};
    for (const std::string &argument : c.Arguments)
        argv.push_back(argument == "unused" ? UnusedDisplay() : argument);
    std::string output;
    EXPECT_EQ(RunTool(argv, Environment(changes), &output, 30000), 1) << output;
    EXPECT_EQ(output.rfind("torvel12: no display: ", 0), 0U) << output;
    EXPECT_NE(output.find(c.Said), std::string::npos) << output;
    EXPECT_NE(output.find("tools/run.sh"), std::string::npos) << output;
    EXPECT_EQ(output.find('\n'), output.size() - 1) << "not one line: " << output;
    EXPECT_TRUE(fs::is_empty(m_dir + "/home"));
}

const TNoDisplayCase NoDisplayCases[] = {
    {"NothingSet", {}, {}, "DISPLAY is not set"},
    {"NoServerAtDisplay", {}, {{"DISPLAY", "unused"}}, "no X server answers at :"},
    {"X11AskedForWithoutDisplay", {}, {{"QT_QPA_PLATFORM", "xcb"}}, "DISPLAY is not set"},
    // The command line wins over the environment, as in the toolkit.
    {"X11AskedForOnTheCommandLine",
     {"-platform", "xcb"},
     {{"DISPLAY", "unused"}, {"QT_QPA_PLATFORM", "offscreen"}},
     "no X server answers at :"},
    {"DisplayOnTheCommandLine", {"-display", "unused"}, {{"DISPLAY", std::nullopt}}, "no X server answers at :"},
};

INSTANTIATE_TEST_SUITE_P(Cases, NoDisplay, testing::ValuesIn(NoDisplayCases),
                         [](const testing::TestParamInfo<TNoDisplayCase> &info) { return info.param.Name; });

// Without a display, the run command puts the program on a virtual display of
// its own: a free number, the Russian layout there for the registration, an
// ordinary close on Ctrl+C, and nothing of it left once the program has ended.
TEST_F(WithoutX11Desktop, RunScriptKeepsBothLayoutsAndStopsWhatItStarted)
{
    for (const char *tool : {"Xvfb", "openbox", "setxkbmap", "xprop", "xdotool"}) {
        if (FindOnPath(tool).empty())
            GTEST_SKIP() << tool << " is not on PATH: the run script is not tested here";
    }
    TChild script;
    // In a process group of its own, as a terminal's foreground job is.
    ASSERT_TRUE(script.Start({"sh", TORVEL_ON_DISPLAY_SCRIPT, TORVEL_PROGRAM}, Environment(), Log(), true));
    std::string display;
    ASSERT_TRUE(WaitUntil(
        [&] {
            std::smatch match;
            const std::string said = ReadFile(Log());
            if (!std::regex_search(said, match, std::regex("virtual one, (:[0-9]+) ")))
                return false;
            display = match[1];
            return true;
        },
        30000))
        << "the script named no display";
    EXPECT_NE(ReadFile(Log()).find("import -display " + display + " -window root"), std::string::npos)
        << "no word on how to look at the screen";

    auto x = std::make_unique<TXClient>(display);
    ASSERT_TRUE(x->IsOpen());
    int program = -1;
    unsigned long window = 0;
    ASSERT_TRUE(WaitUntil(
        [&] {
            for (const int child : ProcLook::Children(script.Pid())) {
                if (ProcLook::Executable(child) == fs::canonical(TORVEL_PROGRAM).string())
                    program = child;
            }
            return program > 0 && (window = XLook::FindWindow(x->Get(), program, MainTitle)) != 0 &&
                   XLook::FocusedWindow(x->Get()) == window;
        },
        60000))
        << "no main window with the focus";
    std::vector<int> started = ProcLook::Children(script.Pid());
    for (const int grandchild : ProcLook::Children(program))
        started.push_back(grandchild);
    EXPECT_GE(started.size(), 3U) << "the server, the window manager and the program";
    EXPECT_TRUE(WaitUntil([&] { return x->KeyboardGroup() == 0; }, 5000)) << "US layout not active";

    const auto xdo = [&](const std::vector<std::string> &arguments) {
        std::vector<std::string> argv{"xdotool"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        std::string output;
        return RunTool(argv, Environment({{"DISPLAY", display}}), &output) == 0;
    };
    int left = 0, top = 0, width = 0, height = 0;
    ASSERT_TRUE(XLook::ClientGeometry(x->Get(), window, left, top, width, height));
    ASSERT_TRUE(xdo({"mousemove", std::to_string(left + 500), std::to_string(top + 300), "click", "3"}));
    ASSERT_TRUE(WaitUntil([&] { return XLook::FindPopupMenu(x->Get(), program) != 0; }, 10000)) << "no system menu";
    ASSERT_TRUE(xdo({"key", "Up", "Return"}));
    ASSERT_TRUE(WaitUntil(
        [&] {
            const unsigned long about = XLook::FindWindow(x->Get(), program, AboutTitle);
            return about && XLook::FocusedWindow(x->Get()) == about;
        },
        10000))
        << "no About box with the focus";
    // OK arms the registration, which switches to the Russian layout: there
    // is one only while the server has kept the keymap the script set.
    ASSERT_TRUE(xdo({"key", "Return"}));
    EXPECT_TRUE(WaitUntil([&] { return x->KeyboardGroup() == 1; }, 10000))
        << "no Russian layout at registration: group " << x->KeyboardGroup();

    // Ctrl+C in the terminal (INT to the whole group): the program closes
    // the ordinary way, on a display still there, and its exit code is the
    // script's; the script takes down what it started.
    x.reset();
    ASSERT_EQ(kill(-script.Pid(), SIGINT), 0);
    ASSERT_TRUE(script.Wait(30000)) << "the script did not end";
    EXPECT_EQ(script.ExitCode(), 0);
    EXPECT_EQ(ReadFile(Log()).find("X connection"), std::string::npos) << "the display went first";
    for (const int pid : started)
        EXPECT_TRUE(WaitUntil([&] { return ProcLook::IsGone(pid); }, 5000))
            << ProcLook::Executable(pid) << " (" << pid << ") is still running";
    // No server of the script's holds the display any more. (A test running
    // beside this one may start a server of its own, which takes the lowest
    // free number, this one, at once: its lock file names that server.)
    const int holder = std::atoi(ReadFile("/tmp/.X" + display.substr(1) + "-lock").c_str());
    EXPECT_TRUE(holder == 0 ? !TXClient(display).IsOpen()
                            : std::find(started.begin(), started.end(), holder) == started.end())
        << "the virtual display still answers";
}

// Qt's VNC platform stands for a desktop we have no services for: the
// program says so, and its own system menu (a right click) reaches the About
// box, the registration and a part of the examination, whose record is kept.
TEST_F(WithoutX11Desktop, OwnSystemMenuOnAnotherDesktopReachesTheAboutBox)
{
    const int port = FreeLoopbackPort();
    ASSERT_GT(port, 0);
    TChild program;
    ASSERT_TRUE(program.Start(
        {TORVEL_PROGRAM},
        Environment({{"QT_QPA_PLATFORM", "vnc:size=1024x768:port=" + std::to_string(port)}}), Log()));
    TVncClient vnc;
    ASSERT_TRUE(vnc.Connect(port, 60000)) << vnc.Error();
    EXPECT_EQ(vnc.Width(), 1024);
    EXPECT_NE(ReadFile(Log()).find("no system services for the \"vnc\" platform"), std::string::npos);
    // Each step waits for the screen to show the one before it, at a point
    // that has the window's background colour until then.
    long background = -1;
    ASSERT_TRUE(WaitUntil([&] { return (background = vnc.Pixel(10, 10)) > 0; }, 30000)) << "nothing shown";
    const auto shown = [&](int x, int y) { return vnc.WaitForChange(x, y, background, 10000); };

    // A right click opens the menu; its last item, "О программе", the About
    // box; OK uncovers the registration.
    ASSERT_TRUE(vnc.Click(500, 300, 3));
    ASSERT_TRUE(shown(700, 310)) << "no system menu";
    ASSERT_TRUE(vnc.Key(KeyUp) && vnc.Key(KeyReturn));
    ASSERT_TRUE(shown(476, 470)) << "no About box";
    ASSERT_TRUE(vnc.Key(KeyReturn));
    ASSERT_TRUE(shown(470, 249)) << "no registration";
    ASSERT_TRUE(vnc.Type("K-17") && vnc.Key(KeyTab) && vnc.Type("Ivanova A.B.") && vnc.Key(KeyReturn));
    ASSERT_TRUE(shown(500, 150)) << "the survey did not start";
    // Part 1: "Равенство" (the middle of the scale) and Enter, 66 times.
    for (int pair = 1; pair <= 66; ++pair)
        ASSERT_TRUE(vnc.Click(72 + 110 * 4, 632, 1) && vnc.Key(KeyReturn));
    EXPECT_TRUE(WaitUntil([&] { return RecordsWith(22) == 1; }, 30000)) << "part 1 was not recorded";

    program.Signal(SIGTERM);
    ASSERT_TRUE(program.Wait(30000));
    EXPECT_EQ(program.ExitCode(), 0);
}

} // namespace
