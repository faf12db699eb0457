#include "platform/TerminationSignals.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QSocketNotifier>

#if defined(_WIN32)
#include <windows.h>
#else
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

std::function<void()> g_close;

} // namespace

#if defined(_WIN32)

namespace {

// Set once a close asked for by the console has run on the loop's thread.
HANDLE g_closed = nullptr;
volatile LONG g_signalled = 0;

// Longer than any close of the window takes, shorter than the five seconds
// the system gives a closing console's processes.
constexpr DWORD CloseWait = 4000;

} // namespace

BOOL WINAPI ConsoleHandler(DWORD)
{
    // Asked twice: the system's own handling ends the process at once.
    if (::InterlockedExchange(&g_signalled, 1) != 0)
        return FALSE;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || !g_closed)
        return FALSE;
    // Runs on a thread of its own: the close runs on the event loop's thread,
    // and the handler waits for it, because when it returns from a console
    // close (CTRL_CLOSE_EVENT) the system ends the process there and then.
    QMetaObject::invokeMethod(
        app,
        [] {
            if (g_close)
                g_close();
            ::SetEvent(g_closed);
        },
        Qt::QueuedConnection);
    ::WaitForSingleObject(g_closed, CloseWait);
    return TRUE;
}

#else

namespace {

int g_pipe[2] = {-1, -1};
volatile sig_atomic_t g_signalled = 0;

void OnSignal(int number)
{
    if (g_signalled) {
        // Asked twice: no more waiting for the loop.
        signal(number, SIG_DFL);
        raise(number);
        return;
    }
    g_signalled = 1;
    const char byte = static_cast<char>(number);
    [[maybe_unused]] const ssize_t written = write(g_pipe[1], &byte, 1);
}

} // namespace

#endif

void CloseOnTerminationSignals(std::function<void()> close)
{
    g_close = std::move(close);
#if defined(_WIN32)
    if (!g_closed)
        g_closed = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ::SetConsoleCtrlHandler(ConsoleHandler, TRUE);
#else
    if (g_pipe[0] >= 0 || pipe(g_pipe) != 0)
        return;
    for (int fd : g_pipe) {
        fcntl(fd, F_SETFD, FD_CLOEXEC);
        fcntl(fd, F_SETFL, O_NONBLOCK);
    }
    auto *notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char byte = 0;
        while (read(g_pipe[0], &byte, 1) > 0) {
        }
        if (g_close)
            g_close();
    });
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : {SIGTERM, SIGINT, SIGHUP})
        sigaction(number, &action, nullptr);
#endif
}
