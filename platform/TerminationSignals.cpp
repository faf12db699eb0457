/*
 * Carries a termination request out of a signal or console handler to the event loop, where the
 * stored callback can run as ordinary code. On POSIX the handler writes one byte to a pipe whose
 * read end a socket notifier watches; on Windows a queued call does that part.
 */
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

#if defined(_WIN32)

BOOL WINAPI ConsoleHandler(DWORD)
{
    // Runs on a thread of its own: hand the close to the event loop.
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [] { if (g_close) g_close(); }, Qt::QueuedConnection);
    return TRUE;
}

#else

int g_pipe[2] = {-1, -1};
// Nothing here resets it, so a later signal of any of the three kinds takes the forced path.
volatile sig_atomic_t g_signalled = 0;

void OnSignal(int number)
{
    if (g_signalled) {
        // Asked twice: no more waiting for the loop.
        signal(number, SIG_DFL);
        // The signal is blocked while its own handler runs, so this one takes effect, with the
        // default action, on return.
        raise(number);
        return;
    }
    g_signalled = 1;
    const char byte = static_cast<char>(number);
    [[maybe_unused]] const ssize_t written = write(g_pipe[1], &byte, 1);
}

#endif

} // namespace

void CloseOnTerminationSignals(std::function<void()> close)
{
    g_close = std::move(close);
#if defined(_WIN32)
    SetConsoleCtrlHandler(ConsoleHandler, TRUE);
#else
    // A repeated call only replaces the callback; without a pipe no handler is installed.
    if (g_pipe[0] >= 0 || pipe(g_pipe) != 0)
        return;
    for (int fd : g_pipe) {
        fcntl(fd, F_SETFD, FD_CLOEXEC);
        fcntl(fd, F_SETFL, O_NONBLOCK);
    }
    auto *notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char byte = 0;
        // Empties the pipe, or the notifier would fire again; the loop ends only because the read
        // end is non-blocking.
        while (read(g_pipe[0], &byte, 1) > 0) {
        }
        if (g_close)
            g_close();
    });
    // Handlers go in last, when the pipe and its notifier are ready.
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : {SIGTERM, SIGINT, SIGHUP})
        sigaction(number, &action, nullptr);
#endif
}
