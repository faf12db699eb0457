// The real program on a desktop: a private Xvfb with openbox, a dock standing
// for the taskbar, the US and Russian layouts, and the program driven by real
// X events (xdotool) through start-up, a whole examination, an interrupted
// one, and ends by signal, with its record files read back from its home.
#include "tests/support/XvfbFixture.h"
#include "tests/system/SystemSupport.h"

#include "survey/SurveyTexts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>

namespace {
namespace fs = std::filesystem;

constexpr const char *MainTitle = "TORVEL.12Viri";
constexpr const char *AboutTitle = "About";
const std::string GuardName = "torvel12-taskbar-guard";

// The build tree's program, or an installed copy named by
// TORVEL_PROGRAM_UNDER_TEST (the installation's tests).
std::string ProgramUnderTest()
{
    const char *installed = std::getenv("TORVEL_PROGRAM_UNDER_TEST");
    return installed && *installed ? installed : TORVEL_PROGRAM;
}

// New windows get the focus; Alt+F4 closes; no mouse bindings.
constexpr const char *OpenboxConfig = R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <keyboard><keybind key="A-F4"><action name="Close"/></keybind></keyboard>
  <mouse></mouse>
</openbox_config>
)";

// Places in the main window's client area (its layout is fixed): the centre
// of scale button p (1..9) and of the continue button.
int ScaleX(int p)
{
    return 72 + 110 * (p - 1);
}
constexpr int ScaleY = 632;
constexpr int ContinueX = 511;
constexpr int ContinueY = 698;

// The scale position (1..9) answered to the k-th pair (1..132), walking the
// whole scale over and over from a starting point.
int PositionFor(int k, int shift)
{
    return (k - 1 + shift) % 9 + 1;
}

// The 12 x 12 matrix the answers of one part make: (row, column) of the k-th
// pair in order, the score of position p being 10 - p.
std::array<std::array<int, 12>, 12> ExpectedMatrix(int part, int shift)
{
    std::array<std::array<int, 12>, 12> m{};
    int ordinal = 0;
    for (int r = 0; r < 12; ++r) {
        for (int c = r + 1; c < 12; ++c) {
            ++ordinal;
            const int score = 10 - PositionFor((part - 1) * 66 + ordinal, shift);
            m[r][c] = score;
            m[c][r] = 10 - score;
        }
    }
    return m;
}

std::string RowText(const std::array<int, 12> &row)
{
    std::string text;
    for (const int value : row)
        text += "  " + std::to_string(value);
    return text;
}

std::size_t CountCrLf(const std::string &text)
{
    std::size_t count = 0;
    for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2))
        ++count;
    return count;
}

// The record's entries as the file holds them: each ends with CR LF, and the
// first (the header) holds four CR LF pairs of its own.
std::vector<std::string> EntriesOf(const std::string &text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", start)) {
        lines.push_back(text.substr(start, at - start));
        start = at + 2;
    }
    if (start != text.size() || lines.size() < 5)
        return {}; // not CR LF-terminated throughout, or no header
    std::vector<std::string> entries{lines[0] + "\r\n" + lines[1] + "\r\n" + lines[2] + "\r\n" + lines[3] +
                                     "\r\n" + lines[4]};
    entries.insert(entries.end(), lines.begin() + 5, lines.end());
    return entries;
}

std::string S(std::string_view text)
{
    return std::string(text);
}

// The header's lines: date, code, name, "Время начала теста", start time.
std::vector<std::string> HeaderLines(const std::string &header)
{
    std::istringstream in(header);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line.substr(0, line.size() - (line.size() && line.back() == '\r' ? 1 : 0)));
    return lines;
}

// Checks the header and part 1's block (entries 1..18) of a record.
void CheckHeaderAndPartOne(const std::vector<std::string> &entries, const std::string &code,
                           const std::string &name, int shift)
{
    ASSERT_GE(entries.size(), 18U);
    const std::vector<std::string> lines = HeaderLines(entries[0]);
    ASSERT_EQ(lines.size(), 5U) << entries[0];
    EXPECT_FALSE(lines[0].empty()); // the date
    EXPECT_EQ(lines[1], code);      // exactly as typed, blanks and all
    EXPECT_EQ(lines[2], name);
    EXPECT_EQ(lines[3], "Время начала теста");
    EXPECT_FALSE(lines[4].empty()); // the time

    EXPECT_EQ(entries[1], S(SurveyText::PartOneDurationTitle));
    EXPECT_FALSE(entries[2].empty());
    EXPECT_EQ(entries[3], "12");
    EXPECT_EQ(entries[4], "66");
    EXPECT_EQ(entries[5], S(SurveyText::PartOneMatrixTitle));
    const auto matrix = ExpectedMatrix(1, shift);
    for (int row = 0; row < 12; ++row)
        EXPECT_EQ(entries[static_cast<std::size_t>(6 + row)], RowText(matrix[static_cast<std::size_t>(row)]))
            << "part 1, row " << row + 1;
}

void CheckPartTwo(const std::vector<std::string> &entries, int shift)
{
    ASSERT_EQ(entries.size(), 35U);
    EXPECT_EQ(entries[18], S(SurveyText::PartTwoDurationTitle));
    EXPECT_FALSE(entries[19].empty());
    EXPECT_EQ(entries[20], S(SurveyText::PartTwoMatrixTitle));
    const auto matrix = ExpectedMatrix(2, shift);
    for (int row = 0; row < 12; ++row)
        EXPECT_EQ(entries[static_cast<std::size_t>(21 + row)], RowText(matrix[static_cast<std::size_t>(row)]))
            << "part 2, row " << row + 1;
    EXPECT_EQ(entries[33], S(SurveyText::EndTimeTitle));
    EXPECT_FALSE(entries[34].empty());
}

// The program on a desktop of its own.
class RealProgram : public testing::Test
{
protected:
    void SetUp() override
    {
        for (const char *tool : {"Xvfb", "openbox", "xdotool", "setxkbmap"}) {
            if (FindOnPath(tool).empty())
                GTEST_SKIP() << tool << " is not on PATH: the real program is not tested on a desktop here";
        }
        std::string pattern = (fs::temp_directory_path() / "torvel-system-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        fs::create_directories(Home());
        fs::create_directory(m_dir + "/run");
        fs::permissions(m_dir + "/run", fs::perms::owner_all, fs::perm_options::replace);

        m_server = std::make_unique<TXvfb>();
        if (!m_server->Start(1024, 768))
            GTEST_SKIP() << m_server->Error() << ": the real program is not tested on a desktop here";
        ASSERT_EQ(RunTool({"setxkbmap", "-display", Display(), "-layout", "us,ru"}, ToolEnvironment()), 0);

        // openbox with its own settings but none of its mouse bindings: the
        // default ones grab every click on a window synchronously and replay
        // it later, so that a key sent right after a click overtakes it.
        const std::string config = m_dir + "/openbox-rc.xml";
        std::ofstream(config) << OpenboxConfig;
        m_windowManager = std::make_unique<TChild>();
        ASSERT_TRUE(m_windowManager->Start({"openbox", "--config-file", config}, ToolEnvironment(),
                                           m_dir + "/openbox.log"));
        ASSERT_TRUE(WaitForWindowManager(Display())) << ReadFile(m_dir + "/openbox.log");

        m_x = std::make_unique<TXClient>(Display());
        ASSERT_TRUE(m_x->IsOpen());
        m_dock = std::make_unique<TFakeTopLevel>(Display());
        ASSERT_TRUE(m_dock->IsCreated());
        ASSERT_TRUE(m_dock->WaitForReparented());
        ASSERT_TRUE(m_dock->WaitForMapState(MapStateViewable));
        // Russian before the start, so that the program's switch shows.
        m_x->LockKeyboardGroup(1);
    }

    void TearDown() override
    {
        const bool failed = HasFailure();
        m_program.reset();
        if (failed) {
            for (int run = 1; run <= m_runs; ++run)
                std::cerr << "--- program run " << run << ":\n" << ReadFile(LogOf(run)) << "---\n";
        }
        m_dock.reset();
        m_x.reset();
        m_windowManager.reset();
        m_server.reset();
        if (!m_dir.empty()) {
            std::error_code error;
            fs::remove_all(m_dir, error);
        }
    }

    const std::string &Display() const { return m_server->DisplayName(); }
    std::string Home() const { return m_dir + "/home"; }
    std::string LogOf(int run) const { return m_dir + "/program-" + std::to_string(run) + ".log"; }
    std::string RecordFolder() const { return Home() + "/Documents/TORVEL.12Viri"; }

    // For openbox, setxkbmap and xdotool: this display, a UTF-8 locale (for
    // xdotool's Cyrillic arguments), a home of the test's own.
    std::vector<std::string> ToolEnvironment() const
    {
        return EnvironmentWith({{"DISPLAY", Display()},
                                {"HOME", Home()},
                                {"LANG", "C.UTF-8"},
                                {"LC_ALL", std::nullopt},
                                {"XDG_CONFIG_HOME", std::nullopt},
                                {"XDG_CONFIG_DIRS", std::nullopt},
                                {"XDG_RUNTIME_DIR", m_dir + "/run"}});
    }

    // The program's environment: nothing of the user's desktop session
    // reaches it, and its records go under the test's home.
    std::vector<std::string> ProgramEnvironment(std::map<std::string, std::optional<std::string>> changes = {}) const
    {
        changes.insert({{"DISPLAY", Display()}, {"QT_QPA_PLATFORM", "xcb"}, {"LANG", m_programLang},
                        {"LC_TIME", std::nullopt}});
        return ::ProgramEnvironment(m_dir, changes);
    }

    void Xdo(const std::vector<std::string> &arguments)
    {
        std::vector<std::string> argv{"xdotool"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        std::string output;
        ASSERT_EQ(RunTool(argv, ToolEnvironment(), &output), 0) << argv[1] << ": " << output;
    }

    int Pid() const { return m_program->Pid(); }
    std::string Log() const { return ReadFile(LogOf(m_runs)); }

    bool PointerAt(int x, int y) const
    {
        int px = -1, py = -1;
        return m_x->PointerPosition(px, py) && px == x && py == y;
    }
    bool PointerOnScale() const { return PointerAt(512, 580) || PointerAt(512, 579); }

    bool IsMaximized(unsigned long window) const
    {
        int horizontal = 0, vertical = 0;
        for (const std::string &state : XLook::AtomList(m_x->Get(), window, "_NET_WM_STATE")) {
            horizontal += state == "_NET_WM_STATE_MAXIMIZED_HORZ";
            vertical += state == "_NET_WM_STATE_MAXIMIZED_VERT";
        }
        return horizontal && vertical;
    }

    // Starts the program and waits for its main window, maximized and with
    // the keyboard focus.
    // With ownGroup, the program leads a process group of its own; the
    // changes come on top of its environment.
    void StartProgram(bool ownGroup = false,
                      const std::map<std::string, std::optional<std::string>> &changes = {})
    {
        ++m_runs;
        m_program = std::make_unique<TChild>();
        std::vector<std::string> command = m_settingsCommand;
        command.push_back(ProgramUnderTest());
        ASSERT_TRUE(m_program->Start(command, ProgramEnvironment(changes), LogOf(m_runs), ownGroup));
        ASSERT_TRUE(WaitUntil([&] { return (m_window = XLook::FindWindow(m_x->Get(), Pid(), MainTitle)) != 0; },
                              60000))
            << "no main window: " << Log();
        int width = 0, height = 0;
        ASSERT_TRUE(WaitUntil(
            [&] {
                return IsMaximized(m_window) &&
                       XLook::ClientGeometry(m_x->Get(), m_window, m_originX, m_originY, width, height) &&
                       width == 1024 && XLook::FocusedWindow(m_x->Get()) == m_window;
            },
            10000))
            << "the main window is not maximized with the focus: width " << width;
    }

    void OpenSystemMenu()
    {
        ASSERT_NO_FATAL_FAILURE(
            Xdo({"mousemove", std::to_string(m_originX + 500), std::to_string(m_originY + 300), "click", "3"}));
        ASSERT_TRUE(WaitUntil([&] { return XLook::FindPopupMenu(m_x->Get(), Pid()) != 0; }, 10000))
            << "no system menu";
    }

    // System menu, "О программе" (its last item): the About box, with the focus.
    void OpenAbout()
    {
        ASSERT_NO_FATAL_FAILURE(OpenSystemMenu());
        ASSERT_NO_FATAL_FAILURE(Xdo({"key", "Up", "Return"}));
        unsigned long about = 0;
        ASSERT_TRUE(WaitUntil(
            [&] {
                about = XLook::FindWindow(m_x->Get(), Pid(), AboutTitle);
                return about && XLook::FocusedWindow(m_x->Get()) == about;
            },
            10000))
            << "no About box with the focus";
        // Centred on the screen with its frame, the first time too: the title
        // bar (as high as the main window's) above the client area.
        int x = 0, y = 0, width = 0, height = 0;
        ASSERT_TRUE(XLook::ClientGeometry(m_x->Get(), about, x, y, width, height));
        EXPECT_NEAR(x + width / 2.0, 512, 2);
        EXPECT_NEAR(y - m_originY + (height + m_originY) / 2.0, 384, 3);
    }

    // Enter presses OK: the box goes and the main window has the focus
    // again. The first time it arms the registration, which switches to the
    // Russian layout; during a survey it restarts part 1 at once, with the
    // code and name that were typed, and the pointer goes onto the scale.
    void ConfirmAbout(bool arming = true)
    {
        m_x->LockKeyboardGroup(0);
        ASSERT_NO_FATAL_FAILURE(Xdo({"key", "Return"}));
        ASSERT_TRUE(WaitUntil(
            [&] {
                return !XLook::FindWindow(m_x->Get(), Pid(), AboutTitle) &&
                       XLook::FocusedWindow(m_x->Get()) == m_window &&
                       (arming ? m_x->KeyboardGroup() == 1 : PointerOnScale());
            },
            10000))
            << "after OK: group " << m_x->KeyboardGroup();
    }

    // Types the code and the name and starts the test: the pointer goes onto
    // the scale.
    void Register(const std::string &code, const std::string &name)
    {
        ASSERT_NO_FATAL_FAILURE(Xdo({"type", code}));
        ASSERT_NO_FATAL_FAILURE(Xdo({"key", "Tab"}));
        ASSERT_NO_FATAL_FAILURE(Xdo({"type", name}));
        ASSERT_NO_FATAL_FAILURE(Xdo({"key", "Return"}));
        ASSERT_TRUE(WaitUntil([&] { return PointerOnScale(); }, 10000)) << "the pointer did not go onto the scale";
    }

    // Start, About, OK, and the usual subject registered.
    void StartAndRegister()
    {
        ASSERT_NO_FATAL_FAILURE(StartProgram());
        ASSERT_NO_FATAL_FAILURE(OpenAbout());
        ASSERT_NO_FATAL_FAILURE(ConfirmAbout());
        ASSERT_NO_FATAL_FAILURE(Register("К-17", "Иванова А.Б."));
    }

    // Answers pairs first..first+count-1 of the examination: a click on the
    // scale, then Enter for odd pairs and the continue button for even ones.
    void AnswerPairs(int first, int count, int shift)
    {
        std::vector<std::string> events;
        for (int k = first; k < first + count; ++k) {
            const int p = PositionFor(k, shift);
            // No pause after a click (xdotool waits 100 ms by default): the
            // events reach the program in order, and no two presses in a row
            // are on the same spot, so none reads as a double click.
            events.insert(events.end(), {"mousemove", std::to_string(m_originX + ScaleX(p)),
                                         std::to_string(m_originY + ScaleY), "click", "--delay", "0", "1"});
            if (k % 2)
                events.insert(events.end(), {"key", "Return"});
            else
                events.insert(events.end(), {"mousemove", std::to_string(m_originX + ContinueX),
                                             std::to_string(m_originY + ContinueY), "click", "--delay", "0",
                                             "1"});
        }
        ASSERT_NO_FATAL_FAILURE(Xdo(events));
    }

    // The record files, by name (not their answer journals); with
    // temporaries, also the hidden files that a write goes through before it
    // is renamed into place.
    std::vector<std::string> RecordFiles(bool temporaries = false) const
    {
        std::vector<std::string> files;
        std::error_code error;
        for (const auto &entry : fs::directory_iterator(RecordFolder(), error)) {
            const std::string name = entry.path().filename().string();
            const bool journal = name.size() > 12 && name.compare(name.size() - 12, 12, ".journal.txt") == 0;
            if (!journal && (temporaries || name.rfind('.', 0) != 0))
                files.push_back(entry.path().string());
        }
        std::sort(files.begin(), files.end());
        return files;
    }

    // The files holding these numbers of CR LF pairs.
    std::vector<std::string> RecordsWith(const std::vector<std::size_t> &crLfCounts) const
    {
        const std::vector<std::string> files = RecordFiles();
        if (files.size() != crLfCounts.size())
            return {};
        std::vector<std::size_t> counts;
        for (const std::string &file : files)
            counts.push_back(CountCrLf(ReadFile(file)));
        std::vector<std::size_t> wanted = crLfCounts;
        std::sort(counts.begin(), counts.end());
        std::sort(wanted.begin(), wanted.end());
        return counts == wanted ? files : std::vector<std::string>{};
    }

    void WaitForRecords(const std::vector<std::size_t> &crLfCounts)
    {
        ASSERT_TRUE(WaitUntil([&] { return !RecordsWith(crLfCounts).empty(); }, 20000))
            << RecordFiles().size() << " record files";
    }

    // The window closed the ordinary way: exit code 0, the dock mapped again.
    void ExpectOrdinaryEnd()
    {
        ASSERT_TRUE(m_program->Wait(30000)) << "the program did not end";
        EXPECT_EQ(m_program->ExitCode(), 0) << "signal " << m_program->TermSignal() << "\n" << Log();
        EXPECT_TRUE(m_dock->WaitForMapState(MapStateViewable)) << "the dock was not mapped again";
    }

    // The mark on the dock, "HOST PID START" of the run that hid it; empty
    // when it has none.
    std::string DockMark() const { return XLook::StringProperty(m_x->Get(), m_dock->Id(), "_TORVEL12_HIDDEN_BY"); }
    bool DockMarkedBy(int pid) const
    {
        std::istringstream words(DockMark());
        std::string host, markedPid;
        return words >> host >> markedPid && markedPid == std::to_string(pid);
    }

    // The answer journal's lines after its heading.
    std::vector<std::string> JournalLines() const
    {
        std::vector<std::string> lines;
        std::error_code error;
        for (const auto &entry : fs::directory_iterator(RecordFolder(), error)) {
            const std::string name = entry.path().filename().string();
            if (name.size() <= 12 || name.compare(name.size() - 12, 12, ".journal.txt") != 0)
                continue;
            std::istringstream in(ReadFile(entry.path().string()));
            for (std::string line; std::getline(in, line);)
                lines.push_back(line.substr(0, line.size() - (!line.empty() && line.back() == '\r' ? 1 : 0)));
        }
        if (!lines.empty())
            lines.erase(lines.begin());
        return lines;
    }

    // The guard the program started; -1 when there is none.
    int GuardOf(int pid) const
    {
        for (const int child : ProcLook::Children(pid)) {
            const std::string exe = ProcLook::Executable(child);
            if (exe.size() >= GuardName.size() && exe.compare(exe.size() - GuardName.size(), GuardName.size(), GuardName) == 0)
                return child;
        }
        return -1;
    }

    // The workstation's settings file that the program reads: given to it in
    // a mount namespace of its own, over /etc/xdg, so that the machine's own
    // /etc is never touched. Root only: skips otherwise.
    void UseWorkstationSettings(const std::string &text)
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "the settings go to the program in a mount namespace of its own, which takes root";
        const std::string file = m_dir + "/torvel12.conf";
        std::ofstream(file) << text;
        if (std::system("/usr/bin/unshare -m /bin/true 2>/dev/null") != 0)
            GTEST_SKIP() << "no mount namespace can be made here (unshare -m)";
        m_settingsCommand = {"/usr/bin/unshare", "-m", "/bin/sh", "-c",
                             "/bin/mount -t tmpfs tmpfs /etc/xdg && /bin/mkdir /etc/xdg/TORVEL.12Viri"
                             " && /bin/cp \"" + file + "\" /etc/xdg/TORVEL.12Viri/torvel12.conf && exec \"$0\""};
    }

    std::vector<std::string> m_settingsCommand; // in front of the program, when settings are given
    std::string m_programLang = "C.UTF-8"; // the program's LANG
    std::string m_dir;
    std::unique_ptr<TXvfb> m_server;
    std::unique_ptr<TChild> m_windowManager;
    std::unique_ptr<TXClient> m_x;
    std::unique_ptr<TFakeTopLevel> m_dock;
    std::unique_ptr<TChild> m_program;
    unsigned long m_window = 0;
    int m_originX = 0;
    int m_originY = 0;
    int m_runs = 0;
};

TEST_F(RealProgram, StartsMaximizedOverTheHiddenDockAndEscClosesIt)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    // The application's title names the program to the desktop; the window
    // keeps its own caption.
    EXPECT_EQ(XLook::WindowClass(m_x->Get(), m_window), MainTitle);
    EXPECT_EQ(XLook::WindowName(m_x->Get(), m_window), MainTitle);
    EXPECT_TRUE(m_dock->WaitForMapState(MapStateUnmapped)) << "the dock was not hidden";
    EXPECT_TRUE(WaitUntil([&] { return m_x->KeyboardGroup() == 0; }, 5000))
        << "US layout not active: group " << m_x->KeyboardGroup();

    // The guard runs beside it, holding its pipe on stdin and nothing else.
    int guard = -1;
    ASSERT_TRUE(WaitUntil([&] { return (guard = GuardOf(Pid())) > 0; }, 5000)) << "no guard process";
    std::map<int, std::string> fds;
    EXPECT_TRUE(WaitUntil(
        [&] {
            fds = ProcLook::Descriptors(guard);
            return fds.size() == 3 && fds.count(0) && fds.count(1) && fds.count(2);
        },
        5000))
        << "the guard keeps " << fds.size() << " descriptors";
    EXPECT_EQ(fds[0].rfind("pipe:", 0), 0U) << fds[0];
    EXPECT_EQ(fds[1].rfind("pipe:", 0), 0U) << fds[1];
    EXPECT_TRUE(DockMarkedBy(Pid())) << "mark: " << DockMark();

    ASSERT_NO_FATAL_FAILURE(Xdo({"key", "Escape"}));
    ASSERT_NO_FATAL_FAILURE(ExpectOrdinaryEnd());
    EXPECT_EQ(DockMark(), "");
    EXPECT_TRUE(WaitUntil([&] { return ProcLook::IsGone(guard); }, 5000)) << "the guard outlived the program";
    EXPECT_TRUE(RecordFiles().empty());
}

// A shared results folder set by the administrator: the save at the end of
// part 1 and the close deliver the record and the journal, byte for byte,
// under their own names; the close takes the journal's part 2 lines.
TEST_F(RealProgram, AnExaminationReachesTheSharedFolderAtEachSaveAndAtTheClose)
{
    const std::string share = m_dir + "/share";
    fs::create_directories(share);
    ASSERT_NO_FATAL_FAILURE(UseWorkstationSettings("[General]\nResultsShare=" + share + "\nWorkstation=R 101\n"));
    const std::string station = share + "/R_101";
    const auto sameThere = [&] {
        std::error_code error;
        std::size_t files = 0;
        for (const auto &entry : fs::directory_iterator(RecordFolder(), error)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind('.', 0) == 0)
                continue;
            ++files;
            if (ReadFile(station + "/" + name) != ReadFile(entry.path().string()))
                return false;
        }
        return files == 2;
    };
    ASSERT_NO_FATAL_FAILURE(StartAndRegister());
    ASSERT_NO_FATAL_FAILURE(AnswerPairs(1, 66, 0));
    ASSERT_NO_FATAL_FAILURE(WaitForRecords({22}));
    EXPECT_TRUE(WaitUntil(sameThere, 20000)) << "part 1 did not reach the share";
    // Ten answers of part 2 are only in the journal when the window closes.
    ASSERT_NO_FATAL_FAILURE(AnswerPairs(67, 10, 0));
    ASSERT_NO_FATAL_FAILURE(OpenSystemMenu());
    ASSERT_NO_FATAL_FAILURE(Xdo({"key", "Up", "Up", "Return"}));
    ASSERT_NO_FATAL_FAILURE(ExpectOrdinaryEnd());
    EXPECT_TRUE(sameThere()) << "the close did not deliver what is here";
    std::string journal;
    for (const auto &entry : fs::directory_iterator(station))
        if (entry.path().string().find(".journal.txt") != std::string::npos)
            journal = ReadFile(entry.path().string());
    EXPECT_EQ(CountCrLf(journal), 77U) << "the header and 76 answers";
}

// A bad setting is told on standard error, and the records stay here.
TEST_F(RealProgram, ABadWorkstationSettingIsReportedAndTheRecordsStayLocal)
{
    ASSERT_NO_FATAL_FAILURE(UseWorkstationSettings("[General]\nResultsShare=results\n"));
    ASSERT_NO_FATAL_FAILURE(StartAndRegister());
    ASSERT_NO_FATAL_FAILURE(AnswerPairs(1, 66, 0));
    ASSERT_NO_FATAL_FAILURE(WaitForRecords({22}));
    ASSERT_NO_FATAL_FAILURE(OpenSystemMenu());
    ASSERT_NO_FATAL_FAILURE(Xdo({"key", "Up", "Up", "Return"}));
    ASSERT_NO_FATAL_FAILURE(ExpectOrdinaryEnd());
    EXPECT_NE(Log().find("общая папка результатов «results» задана не полным путём; результаты хранятся только на "
                         "этом компьютере."),
              std::string::npos)
        << Log();
    EXPECT_FALSE(fs::exists(m_dir + "/results"));
}

TEST_F(RealProgram, WholeExaminationByMouseAndKeyboard)
{
    const std::string code = " К-17 ";
    const std::string name = "Иванова А.Б.";
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_NO_FATAL_FAILURE(OpenAbout());
    ASSERT_NO_FATAL_FAILURE(ConfirmAbout());
    ASSERT_NO_FATAL_FAILURE(Register(code, name));

    ASSERT_NO_FATAL_FAILURE(AnswerPairs(1, 66, 0));
    ASSERT_NO_FATAL_FAILURE(WaitForRecords({22}));
    ASSERT_NO_FATAL_FAILURE(AnswerPairs(67, 66, 0));
    EXPECT_TRUE(WaitUntil([&] { return PointerAt(0, 0); }, 20000)) << "the pointer did not go to the corner";
    ASSERT_NO_FATAL_FAILURE(WaitForRecords({39}));
    EXPECT_EQ(m_dock->MapState(), MapStateUnmapped) << "the dock came back during the examination";

    // Close from the system menu: Close is the item above "О программе".
    ASSERT_NO_FATAL_FAILURE(OpenSystemMenu());
    ASSERT_NO_FATAL_FAILURE(Xdo({"key", "Up", "Up", "Return"}));
    ASSERT_NO_FATAL_FAILURE(ExpectOrdinaryEnd());

    const std::vector<std::string> files = RecordFiles(true);
    ASSERT_EQ(files.size(), 1U);
    const std::string text = ReadFile(files[0]);
    EXPECT_EQ(CountCrLf(text), 39U);
    const std::vector<std::string> entries = EntriesOf(text);
    ASSERT_EQ(entries.size(), 35U) << text;
    ASSERT_NO_FATAL_FAILURE(CheckHeaderAndPartOne(entries, code, name, 0));
    CheckPartTwo(entries, 0);
}

TEST_F(RealProgram, RepeatedRegistrationKeepsTheInterruptedRecord)
{
    ASSERT_NO_FATAL_FAILURE(StartAndRegister());
    ASSERT_NO_FATAL_FAILURE(AnswerPairs(1, 66, 0));
    ASSERT_NO_FATAL_FAILURE(WaitForRecords({22}));
    const std::string first = RecordFiles().at(0);
    const std::string firstText = ReadFile(first);

    // OK again during part 2: a repeated registration with the same code and
    // name restarts part 1, a new examination with a file of its own.
    ASSERT_NO_FATAL_FAILURE(OpenAbout());
    ASSERT_NO_FATAL_FAILURE(ConfirmAbout(false));
    ASSERT_NO_FATAL_FAILURE(AnswerPairs(1, 66, 4));
    ASSERT_NO_FATAL_FAILURE(WaitForRecords({22, 22}));
    ASSERT_NO_FATAL_FAILURE(Xdo({"key", "alt+F4"})); // openbox's close
    ASSERT_NO_FATAL_FAILURE(ExpectOrdinaryEnd());

    const std::vector<std::string> files = RecordFiles(true);
    ASSERT_EQ(files.size(), 2U);
    const std::string second = files[0] == first ? files[1] : files[0];
    EXPECT_EQ(ReadFile(first), firstText) << "the interrupted record changed";
    const std::vector<std::string> firstEntries = EntriesOf(firstText);
    ASSERT_EQ(firstEntries.size(), 18U);
    CheckHeaderAndPartOne(firstEntries, "К-17", "Иванова А.Б.", 0);

    const std::string secondText = ReadFile(second);
    EXPECT_EQ(CountCrLf(secondText), 22U);
    const std::vector<std::string> secondEntries = EntriesOf(secondText);
    ASSERT_EQ(secondEntries.size(), 18U);
    CheckHeaderAndPartOne(secondEntries, "К-17", "Иванова А.Б.", 4);
}

// Killed inside part 1's save, after its temporary was written and before
// the record took its name: the temporary holds the whole record under the
// killed run's number, beside the journal. (The kill's moment is made by
// hand: the record the killed run wrote is put back into its temporary.) The
// next start gives the record its name again and says so.
TEST_F(RealProgram, NextStartRecoversTheRecordOfARunKilledInsideItsSave)
{
    ASSERT_NO_FATAL_FAILURE(StartAndRegister());
    ASSERT_NO_FATAL_FAILURE(AnswerPairs(1, 66, 0));
    ASSERT_NO_FATAL_FAILURE(WaitForRecords({22}));
    const int killed = Pid();
    m_program->Signal(SIGKILL);
    ASSERT_TRUE(m_program->Wait(10000));
    ASSERT_TRUE(m_dock->WaitForMapState(MapStateViewable, 5000));

    const std::string record = RecordFiles().at(0);
    const std::string text = ReadFile(record);
    const fs::path path(record);
    const fs::path temporary = path.parent_path() / ("." + path.filename().string() + ".tmp-" + std::to_string(killed) + "-1");
    fs::rename(path, temporary);
    ASSERT_EQ(RecordFiles().size(), 0U);

    ASSERT_NO_FATAL_FAILURE(StartProgram());
    EXPECT_EQ(RecordFiles(true), std::vector<std::string>{record});
    EXPECT_EQ(ReadFile(record), text);
    EXPECT_NE(Log().find("torvel12: восстановлена запись обследования «" + record + "»"), std::string::npos) << Log();
    ASSERT_NO_FATAL_FAILURE(Xdo({"key", "Escape"}));
    ASSERT_NO_FATAL_FAILURE(ExpectOrdinaryEnd());
}

// The record's date, time and duration as the program's regional settings
// (its LANG) write them.
struct TLocaleForms
{
    const char *Lang;
    const char *DatePattern; // strftime, for today's date
    const char *Time;        // regular expressions
    const char *Duration;
};

void PrintTo(const TLocaleForms &forms, std::ostream *out)
{
    *out << forms.Lang;
}

class RealProgramInLocale : public RealProgram, public testing::WithParamInterface<TLocaleForms>
{
};

// Today in a locale's own short form; empty when the locale is not installed.
std::string TodayIn(const char *lang, const char *pattern)
{
    locale_t locale = newlocale(LC_TIME_MASK, lang, static_cast<locale_t>(nullptr));
    if (!locale)
        return {};
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[64] = {};
    strftime_l(text, sizeof text, pattern, &local, locale);
    freelocale(locale);
    return text;
}

TEST_P(RealProgramInLocale, RecordWritesDateTimeAndDurationInTheLocalesForms)
{
    const TLocaleForms &forms = GetParam();
    const std::string before = TodayIn(forms.Lang, forms.DatePattern);
    if (before.empty())
        GTEST_SKIP() << "locale " << forms.Lang << " is not installed; run tools/install-deps.sh as root";
    m_programLang = forms.Lang;
    ASSERT_NO_FATAL_FAILURE(StartAndRegister());
    ASSERT_NO_FATAL_FAILURE(AnswerPairs(1, 66, 0));
    ASSERT_NO_FATAL_FAILURE(WaitForRecords({22}));
    const std::string after = TodayIn(forms.Lang, forms.DatePattern);
    ASSERT_NO_FATAL_FAILURE(Xdo({"key", "alt+F4"}));
    ASSERT_NO_FATAL_FAILURE(ExpectOrdinaryEnd());

    const std::vector<std::string> entries = EntriesOf(ReadFile(RecordFiles().at(0)));
    ASSERT_EQ(entries.size(), 18U);
    ASSERT_NO_FATAL_FAILURE(CheckHeaderAndPartOne(entries, "К-17", "Иванова А.Б.", 0));
    const std::vector<std::string> lines = HeaderLines(entries[0]);
    EXPECT_TRUE(lines[0] == before || lines[0] == after) << "date " << lines[0] << ", today " << before;
    EXPECT_TRUE(std::regex_match(lines[4], std::regex(forms.Time))) << "start time " << lines[4];
    EXPECT_TRUE(std::regex_match(entries[2], std::regex(forms.Duration))) << "duration " << entries[2];
}

INSTANTIATE_TEST_SUITE_P(Locales, RealProgramInLocale,
                         testing::Values(TLocaleForms{"ru_RU.UTF-8", "%d.%m.%Y", R"(\d\d:\d\d:\d\d)",
                                                      R"(00:0\d:\d\d)"},
                                         TLocaleForms{"en_US.UTF-8", "%m/%d/%Y",
                                                      R"((0\d|1[0-2]):\d\d:\d\d (AM|PM))", R"(00:0\d:\d\d)"}),
                         [](const testing::TestParamInfo<TLocaleForms> &info) {
                             return std::string(info.param.Lang).substr(0, 5);
                         });

TEST_F(RealProgram, SigtermDuringTheSurveyClosesTheOrdinaryWay)
{
    ASSERT_NO_FATAL_FAILURE(StartAndRegister());
    ASSERT_NO_FATAL_FAILURE(AnswerPairs(1, 3, 0));
    ASSERT_EQ(m_dock->MapState(), MapStateUnmapped);

    m_program->Signal(SIGTERM);
    ASSERT_NO_FATAL_FAILURE(ExpectOrdinaryEnd());
}

TEST_F(RealProgram, SigkillDuringTheSurveyLeavesTheDockToTheGuard)
{
    ASSERT_NO_FATAL_FAILURE(StartAndRegister());
    ASSERT_NO_FATAL_FAILURE(AnswerPairs(1, 3, 0));
    ASSERT_EQ(m_dock->MapState(), MapStateUnmapped);
    const int guard = GuardOf(Pid());
    EXPECT_GT(guard, 0) << "no guard process";

    m_program->Signal(SIGKILL);
    ASSERT_TRUE(m_program->Wait(10000));
    EXPECT_EQ(m_program->TermSignal(), SIGKILL);
    const auto killed = std::chrono::steady_clock::now();
    EXPECT_TRUE(m_dock->WaitForMapState(MapStateViewable, 5000)) << "the guard did not map the dock again";
    const auto shown = std::chrono::steady_clock::now();
    RecordProperty("DockShownAfterMs",
                   static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(shown - killed).count()));
    // The program's X connection went with it: the guard did not keep it.
    EXPECT_TRUE(WaitUntil([&] { return XLook::FindWindow(m_x->Get(), Pid(), MainTitle) == 0; }, 5000))
        << "the killed program's window is still there";
    if (guard > 0) {
        EXPECT_TRUE(WaitUntil([&] { return ProcLook::IsGone(guard); }, 5000)) << "the guard did not end";
    }
}

// A session manager or kill -- -PGID ends the program's whole process group:
// the guard is in a session of its own, outlives it and maps the dock again.
TEST_F(RealProgram, KillingTheProgramsGroupLeavesTheGuardToMapTheDock)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram(true));
    ASSERT_TRUE(m_dock->WaitForMapState(MapStateUnmapped)) << "the dock was not hidden";
    int guard = -1;
    ASSERT_TRUE(WaitUntil([&] { return (guard = GuardOf(Pid())) > 0; }, 5000)) << "no guard process";
    EXPECT_NE(ProcLook::Session(guard), ProcLook::Session(Pid()));

    ASSERT_EQ(kill(-Pid(), SIGKILL), 0);
    ASSERT_TRUE(m_program->Wait(10000));
    EXPECT_EQ(m_program->TermSignal(), SIGKILL);
    EXPECT_TRUE(m_dock->WaitForMapState(MapStateViewable, 5000)) << "the dock stayed hidden";
    EXPECT_TRUE(WaitUntil([&] { return ProcLook::IsGone(guard); }, 5000)) << "the guard did not end";
}

// A session without a runtime folder (a console login, su, a cron job): Qt
// falls back to a folder of its own, and standard error stays quiet.
TEST_F(RealProgram, SaysNothingOfAMissingRuntimeFolder)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram(false, {{"XDG_RUNTIME_DIR", std::nullopt}}));
    ASSERT_NO_FATAL_FAILURE(Xdo({"key", "Escape"}));
    ASSERT_NO_FATAL_FAILURE(ExpectOrdinaryEnd());
    EXPECT_EQ(Log().find("XDG_RUNTIME_DIR"), std::string::npos) << Log();
}

// The guard ends first (a kill of it alone): the program sees its stdout
// close, starts a new one and tells it what is hidden, so that the program's
// own kill afterwards still brings the dock back.
TEST_F(RealProgram, GuardKilledFirstIsReplacedBeforeTheProgramIsKilled)
{
    ASSERT_NO_FATAL_FAILURE(StartAndRegister());
    ASSERT_EQ(m_dock->MapState(), MapStateUnmapped);
    int guard = -1;
    ASSERT_TRUE(WaitUntil([&] { return (guard = GuardOf(Pid())) > 0; }, 5000)) << "no guard process";
    ASSERT_EQ(kill(guard, SIGKILL), 0);
    int replacement = -1;
    EXPECT_TRUE(WaitUntil(
        [&] {
            replacement = GuardOf(Pid());
            return replacement > 0 && replacement != guard;
        },
        10000))
        << "no new guard: " << Log();
    EXPECT_NE(Log().find("taskbar guard (pid " + std::to_string(guard) + ")"), std::string::npos) << Log();
    EXPECT_EQ(m_dock->MapState(), MapStateUnmapped) << "the dock came back during the examination";
    // Still answered at once: the examination goes on.
    ASSERT_NO_FATAL_FAILURE(AnswerPairs(1, 2, 0));
    EXPECT_TRUE(WaitUntil([&] { return JournalLines().size() == 2; }, 10000));

    m_program->Signal(SIGKILL);
    ASSERT_TRUE(m_program->Wait(10000));
    EXPECT_TRUE(m_dock->WaitForMapState(MapStateViewable, 5000)) << "the dock stayed hidden";
    EXPECT_TRUE(WaitUntil([&] { return DockMark().empty(); }, 5000)) << "mark left: " << DockMark();
    if (replacement > 0 && replacement != guard) {
        EXPECT_TRUE(WaitUntil([&] { return ProcLook::IsGone(replacement); }, 5000)) << "the new guard did not end";
    }
}

// Guards that keep ending are not replaced for ever: after the fourth, the
// program shows the docks at once rather than leave them to nobody, and
// says so.
TEST_F(RealProgram, GuardsThatKeepEndingLeaveTheDocksShown)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_TRUE(m_dock->WaitForMapState(MapStateUnmapped)) << "the dock was not hidden";
    std::vector<int> killed;
    for (int round = 0; round < 4; ++round) {
        int guard = -1;
        ASSERT_TRUE(WaitUntil(
            [&] {
                guard = GuardOf(Pid());
                return guard > 0 && std::find(killed.begin(), killed.end(), guard) == killed.end();
            },
            10000))
            << "no guard in round " << round + 1 << ": " << Log();
        EXPECT_EQ(m_dock->MapState(), MapStateUnmapped) << "round " << round + 1;
        ASSERT_EQ(kill(guard, SIGKILL), 0);
        killed.push_back(guard);
    }
    EXPECT_TRUE(m_dock->WaitForMapState(MapStateViewable, 10000)) << Log();
    EXPECT_TRUE(WaitUntil([&] { return Log().find("no taskbar guard") != std::string::npos; }, 5000)) << Log();
    EXPECT_EQ(DockMark(), "");
    ASSERT_NO_FATAL_FAILURE(Xdo({"key", "Escape"}));
    ASSERT_NO_FATAL_FAILURE(ExpectOrdinaryEnd());
}

// Both killed at once, as a kill by name does: nothing is left to show the
// dock, which stays hidden with the dead run's mark; the next run shows it
// again as it starts (and then hides it as its own), and its close leaves it
// mapped and unmarked.
TEST_F(RealProgram, DockLeftHiddenByADeadRunIsShownAtTheNextStart)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_TRUE(m_dock->WaitForMapState(MapStateUnmapped)) << "the dock was not hidden";
    int guard = -1;
    ASSERT_TRUE(WaitUntil([&] { return (guard = GuardOf(Pid())) > 0; }, 5000)) << "no guard process";
    const int dead = Pid();
    ASSERT_EQ(kill(guard, SIGKILL), 0);
    ASSERT_EQ(kill(dead, SIGKILL), 0);
    ASSERT_TRUE(m_program->Wait(10000));
    ASSERT_TRUE(WaitUntil([&] { return ProcLook::IsGone(guard); }, 5000));
    EXPECT_EQ(m_dock->MapState(), MapStateUnmapped);
    EXPECT_TRUE(DockMarkedBy(dead)) << "mark: " << DockMark();

    ASSERT_NO_FATAL_FAILURE(StartProgram());
    EXPECT_TRUE(WaitUntil([&] { return DockMarkedBy(Pid()) && m_dock->MapState() == MapStateUnmapped; }, 5000))
        << "mark: " << DockMark();
    EXPECT_NE(Log().find("shown again"), std::string::npos) << Log();
    ASSERT_NO_FATAL_FAILURE(Xdo({"key", "Escape"}));
    ASSERT_NO_FATAL_FAILURE(ExpectOrdinaryEnd());
    EXPECT_EQ(DockMark(), "");
}

// A second run while the first one has the dock hidden: the dock is the first
// run's, and the second one's close does not map it.
TEST_F(RealProgram, DockHiddenByALiveRunIsLeftToIt)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_TRUE(m_dock->WaitForMapState(MapStateUnmapped)) << "the dock was not hidden";
    const int first = Pid();
    EXPECT_TRUE(WaitUntil([&] { return DockMarkedBy(first); }, 5000)) << "mark: " << DockMark();

    ++m_runs;
    TChild second;
    ASSERT_TRUE(second.Start({ProgramUnderTest()}, ProgramEnvironment(), LogOf(m_runs)));
    ASSERT_TRUE(WaitUntil([&] { return XLook::FindWindow(m_x->Get(), second.Pid(), MainTitle) != 0; }, 60000))
        << "no second window: " << Log();
    second.Signal(SIGTERM);
    ASSERT_TRUE(second.Wait(30000));
    EXPECT_EQ(second.ExitCode(), 0) << Log();
    EXPECT_EQ(m_dock->MapState(), MapStateUnmapped) << "the second run mapped the first one's dock";
    EXPECT_TRUE(DockMarkedBy(first)) << "mark: " << DockMark();

    m_program->Signal(SIGTERM);
    ASSERT_NO_FATAL_FAILURE(ExpectOrdinaryEnd());
    EXPECT_EQ(DockMark(), "");
}

// A subject who moves on while releasing the button: the press on a scale
// button is the answer, wherever the release comes, and it counts once.
// (Clicks and keys sent by xdotool with no pause reach the program in
// order here; with openbox's default mouse bindings, which grab each click
// and replay it, a key sent within a few milliseconds after a click
// overtakes it in the X server. That is the window manager's doing.)
TEST_F(RealProgram, PressOnAScaleButtonCountsWhereverItIsReleased)
{
    ASSERT_NO_FATAL_FAILURE(StartAndRegister());
    struct TRelease
    {
        int Pressed;  // scale position 1..9
        int ReleaseX; // in the client area
        int ReleaseY;
    };
    const TRelease releases[] = {
        {2, ScaleX(3), ScaleY},              // on the neighbour
        {6, ScaleX(6) + 55, ScaleY},         // in the gap after it
        {8, ScaleX(8), ScaleY - 150},        // far off the scale
        {4, ScaleX(4) + 20, ScaleY + 5},     // on itself, an ordinary click
    };
    std::vector<std::string> events;
    for (const TRelease &release : releases) {
        events.insert(events.end(),
                      {"mousemove", std::to_string(m_originX + ScaleX(release.Pressed)),
                       std::to_string(m_originY + ScaleY), "mousedown", "1", "mousemove",
                       std::to_string(m_originX + release.ReleaseX), std::to_string(m_originY + release.ReleaseY),
                       "mouseup", "1", "key", "Return"});
    }
    ASSERT_NO_FATAL_FAILURE(Xdo(events));
    std::vector<std::string> lines;
    EXPECT_TRUE(WaitUntil([&] { return (lines = JournalLines()).size() >= std::size(releases); }, 10000))
        << lines.size() << " answers";
    ASSERT_EQ(lines.size(), std::size(releases));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The columns: the part, the pair, the left and right factor, the score
        // (position p scores 10 - p).
        std::istringstream fields(lines[i]);
        int part = 0, pair = 0, left = 0, right = 0, score = 0;
        fields >> part >> pair >> left >> right >> score;
        EXPECT_EQ(pair, static_cast<int>(i) + 1) << lines[i];
        EXPECT_EQ(score, 10 - releases[i].Pressed) << lines[i];
    }
}

// A Wayland session with XWayland: no platform named, the X server answers,
// and the program takes X11, with its services, over Wayland.
TEST_F(RealProgram, PrefersX11WhereWaylandIsThereToo)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram(
        false, {{"QT_QPA_PLATFORM", std::nullopt}, {"XDG_SESSION_TYPE", "wayland"}, {"WAYLAND_DISPLAY", "wayland-0"}}));
    EXPECT_TRUE(m_dock->WaitForMapState(MapStateUnmapped)) << "the dock was not hidden";
    ASSERT_NO_FATAL_FAILURE(Xdo({"key", "Escape"}));
    ASSERT_NO_FATAL_FAILURE(ExpectOrdinaryEnd());
    // Not tried first and given up (as the toolkit does where its Wayland
    // plugin is missing).
    EXPECT_EQ(Log().find("wayland"), std::string::npos) << Log();
}

} // namespace
