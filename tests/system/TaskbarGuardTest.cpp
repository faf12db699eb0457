// The taskbar guard on its own, against a private Xvfb: what it maps again
// at the end of its stdin for each sequence of lines, and that it keeps none
// of the descriptors it was started with.
#include "tests/support/XvfbFixture.h"
#include "tests/system/SystemSupport.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <ostream>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

// The guard with a pipe on stdin (its write end in *input) and, when given,
// one more descriptor of ours passed as its descriptor 5.
int StartGuard(int &input, int extraFd = -1)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (extraFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, extraFd, 5);
    char path[] = TORVEL_TASKBAR_GUARD;
    char *argv[] = {path, nullptr};
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, path, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[0]);
    if (rc != 0) {
        close(fds[1]);
        return -1;
    }
    input = fds[1];
    return pid;
}

// Waits for the end of a process that is not a TChild; its exit code or -1.
int WaitForExit(int pid, int timeoutMs)
{
    int status = -1;
    if (!WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, timeoutMs)) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Hex(unsigned long id)
{
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", id);
    return text;
}

class TaskbarGuard : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_server = std::make_unique<TXvfb>();
        if (!s_server->Start(640, 480))
            s_skip = s_server->Error() + ": the taskbar guard is not tested here";
    }
    static void TearDownTestSuite() { s_server.reset(); }

    void SetUp() override
    {
        if (!s_skip.empty())
            GTEST_SKIP() << s_skip;
        m_x = std::make_unique<TXClient>(Display());
        ASSERT_TRUE(m_x->IsOpen());
        // A dock and an ordinary window, both hidden the way the program hides.
        m_dock = std::make_unique<TFakeTopLevel>(Display());
        m_normal = std::make_unique<TFakeTopLevel>(Display(), "_NET_WM_WINDOW_TYPE_NORMAL");
        for (const TFakeTopLevel *window : {m_dock.get(), m_normal.get()}) {
            ASSERT_TRUE(window->WaitForMapState(MapStateViewable));
            XLook::Withdraw(m_x->Get(), window->Id());
        }
        ASSERT_TRUE(m_dock->WaitForMapState(MapStateUnmapped));
        ASSERT_TRUE(m_normal->WaitForMapState(MapStateUnmapped));
    }

    static const std::string &Display() { return s_server->DisplayName(); }

    // The guard's input with the names filled in.
    std::string Expand(std::string text) const
    {
        const std::pair<std::string, std::string> names[] = {
            {"$DISPLAY", Display()}, {"$DOCK", Hex(m_dock->Id())}, {"$NORMAL", Hex(m_normal->Id())}};
        for (const auto &[name, value] : names) {
            for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + value.size()))
                text.replace(at, name.size(), value);
        }
        return text;
    }

    std::unique_ptr<TXClient> m_x;
    std::unique_ptr<TFakeTopLevel> m_dock;
    std::unique_ptr<TFakeTopLevel> m_normal;
    static inline std::unique_ptr<TXvfb> s_server;
    static inline std::string s_skip;
};

struct TGuardCase
{
    const char *Name;
    const char *Input;
    bool DockMapped;
    int ExitCode;
    // The mark on the dock before the guard starts (none when null), and
    // after it ends.
    const char *DockMark = nullptr;
    const char *MarkAfter = "";
};

const TGuardCase GuardCases[] = {
    {"HiddenThenEnd", "display $DISPLAY\nhidden $DOCK\n", true, 0},
    {"ShownAfterHidden", "display $DISPLAY\nhidden $DOCK\nshown\n", false, 0},
    {"HiddenAgainAfterShown", "display $DISPLAY\nhidden $DOCK\nshown\nhidden $DOCK\n", true, 0},
    {"LastHiddenLineCounts", "display $DISPLAY\nhidden $NORMAL\nhidden $DOCK\n", true, 0},
    {"CutOffLineIsIgnored", "display $DISPLAY\nhidden $DOCK", false, 0},
    {"NothingSaid", "", false, 0},
    {"OnlyDocksAreMapped", "display $DISPLAY\nhidden $NORMAL $DOCK\n", true, 0},
    {"GoneWindowIsSkipped", "display $DISPLAY\nhidden 0x7ffffff0 $DOCK\n", true, 0},
    {"NoSuchDisplay", "display :9999\nhidden $DOCK\n", false, 1},
    // The program's own mark is taken off; a dock that another run has
    // marked since (it took the dock over) is that run's, and left to it.
    {"OwnMarkIsTakenOff", "display $DISPLAY\nmark host 100 7\nhidden $DOCK\n", true, 0, "host 100 7", ""},
    {"AnotherRunsDockIsLeft", "display $DISPLAY\nmark host 100 7\nhidden $DOCK\n", false, 0, "host 200 9",
     "host 200 9"},
};

// Names the case in test listings.
void PrintTo(const TGuardCase &c, std::ostream *out)
{
    *out << c.Name;
}

class TaskbarGuardCases : public TaskbarGuard, public testing::WithParamInterface<TGuardCase>
{
};

TEST_P(TaskbarGuardCases, MapsBackWhatTheLastLinesLeaveHidden)
{
    const TGuardCase &c = GetParam();
    const Atom markAtom = XInternAtom(m_x->Get(), "_TORVEL12_HIDDEN_BY", False);
    if (c.DockMark) {
        XChangeProperty(m_x->Get(), m_dock->Id(), markAtom, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(c.DockMark), static_cast<int>(std::strlen(c.DockMark)));
        XSync(m_x->Get(), False);
    }
    int input = -1;
    const int guard = StartGuard(input);
    ASSERT_GT(guard, 0);
    const std::string text = Expand(c.Input);
    ASSERT_EQ(write(input, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(input); // the program's end
    EXPECT_EQ(WaitForExit(guard, 10000), c.ExitCode);
    if (c.DockMapped)
        EXPECT_TRUE(m_dock->WaitForMapState(MapStateViewable));
    else
        EXPECT_EQ(m_dock->MapState(), MapStateUnmapped);
    // Not a dock: never mapped, whatever the lines name.
    EXPECT_EQ(m_normal->MapState(), MapStateUnmapped);
    EXPECT_EQ(XLook::StringProperty(m_x->Get(), m_dock->Id(), "_TORVEL12_HIDDEN_BY"), c.MarkAfter);
}

INSTANTIATE_TEST_SUITE_P(Lines, TaskbarGuardCases, testing::ValuesIn(GuardCases),
                         [](const testing::TestParamInfo<TGuardCase> &info) { return info.param.Name; });

TEST_F(TaskbarGuard, KeepsNoDescriptorOfItsStarter)
{
    // A pipe of ours handed to the guard: its end of file shows the guard
    // closed it while still waiting on stdin.
    int probe[2];
    ASSERT_EQ(pipe(probe), 0);
    int input = -1;
    const int guard = StartGuard(input, probe[1]);
    close(probe[1]);
    ASSERT_GT(guard, 0);
    pollfd poller{probe[0], POLLIN, 0};
    ASSERT_EQ(poll(&poller, 1, 5000), 1) << "the guard kept the descriptor";
    char byte = 0;
    EXPECT_EQ(read(probe[0], &byte, 1), 0);
    close(probe[0]);
    EXPECT_EQ(waitpid(guard, nullptr, WNOHANG), 0) << "the guard ended before its stdin did";
    close(input);
    EXPECT_EQ(WaitForExit(guard, 10000), 0);
}

} // namespace
