// The program's side of the taskbar guard (platform/x11/TaskbarGuard.cpp):
// starts it and speaks its protocol. POSIX only; no X calls here.
#include "platform/x11/TaskbarGuardClient.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

QByteArray TTaskbarGuard::ProgramPath(const QString &programFolder)
{
    static const char name[] = "torvel12-taskbar-guard";
    // Next to the program in the build tree; installed, in the package's own
    // folder, found from the program's folder (bin/../libexec/torvel12), so
    // that an installation works wherever its prefix is.
    QStringList candidates;
    if (!programFolder.isEmpty()) {
        const QString folder = programFolder + QLatin1Char('/');
        candidates << folder + QLatin1String(name);
#if defined(TORVEL_TASKBAR_GUARD_FROM_BINDIR)
        candidates << folder + QLatin1String(TORVEL_TASKBAR_GUARD_FROM_BINDIR "/") + QLatin1String(name);
#endif
    }
    for (const QString &candidate : std::as_const(candidates)) {
        QByteArray path = candidate.toLocal8Bit();
        if (access(path.constData(), X_OK) == 0)
            return path;
    }
    return {};
}

TTaskbarGuard::TTaskbarGuard() = default;

bool TTaskbarGuard::Start(const QByteArray &displayName, const QByteArray &mark)
{
    m_watched = QCoreApplication::instance() != nullptr;
    return StartFrom(m_watched ? QCoreApplication::applicationDirPath() : QString(), displayName, mark);
}

bool TTaskbarGuard::StartUnwatched(const QByteArray &displayName, const QByteArray &mark,
                                   const std::string &programFolder, const std::vector<std::string> &environment)
{
    m_watched = false;
    m_environment = environment;
    return StartFrom(QString::fromStdString(programFolder), displayName, mark);
}

bool TTaskbarGuard::StartFrom(const QString &programFolder, const QByteArray &displayName, const QByteArray &mark)
{
    m_path = ProgramPath(programFolder);
    if (m_path.isEmpty()) {
        std::fprintf(stderr, "torvel12: torvel12-taskbar-guard not found next to the program; "
                             "the taskbar is shown again only when the window closes\n");
        return false;
    }
    m_displayName = displayName;
    m_mark = mark;
    return Spawn();
}

// The guard's end seen by the event loop from now on.
void TTaskbarGuard::Watch()
{
    m_watched = true;
    if (m_backFd >= 0 && !m_notifier)
        WatchBackChannel();
}

void TTaskbarGuard::WatchBackChannel()
{
    m_notifier = std::make_unique<QSocketNotifier>(m_backFd, QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] { GuardEnded(); });
}

// Two pipes: the guard's stdin, whose write end only we hold, and its
// stdout, whose read end only we hold.
bool TTaskbarGuard::Spawn()
{
    if (m_starts >= MaxStarts)
        return false;
    ++m_starts;
    int fds[2], back[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return false;
    if (pipe2(back, O_CLOEXEC) != 0) {
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    // Every end above the standard descriptors, so that the child's stdin and
    // stdout are fresh copies whatever of 0, 1, 2 the program had open.
    int readFd = fcntl(fds[0], F_DUPFD_CLOEXEC, 3);
    m_fd = fcntl(fds[1], F_DUPFD_CLOEXEC, 3);
    int backWriteFd = fcntl(back[1], F_DUPFD_CLOEXEC, 3);
    m_backFd = fcntl(back[0], F_DUPFD_CLOEXEC, 3);
    for (const int fd : {fds[0], fds[1], back[0], back[1]})
        close(fd);
    if (readFd < 0 || m_fd < 0 || backWriteFd < 0 || m_backFd < 0) {
        for (const int fd : {readFd, m_fd, backWriteFd, m_backFd}) {
            if (fd >= 0)
                close(fd);
        }
        m_fd = m_backFd = -1;
        return false;
    }
    // A guard that stops reading must never stall the window, nor a wake-up
    // with nothing to read on the way back.
    fcntl(m_fd, F_SETFL, fcntl(m_fd, F_GETFL) | O_NONBLOCK);
    fcntl(m_backFd, F_SETFL, fcntl(m_backFd, F_GETFL) | O_NONBLOCK);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, readFd, 0);
    posix_spawn_file_actions_adddup2(&actions, backWriteFd, 1);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
#endif
    // A clean start: no signal blocked or ignored the way our threads have them,
    // and a session of its own, so that a signal to our process group (a
    // session manager's, kill -- -PGID, the terminal's) does not reach it.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);

    char *argv[] = {const_cast<char *>(m_path.constData()), nullptr};
    std::vector<char *> environment;
    for (const std::string &variable : m_environment)
        environment.push_back(const_cast<char *>(variable.c_str()));
    environment.push_back(nullptr);
    const int rc = posix_spawn(&m_pid, m_path.constData(), &actions, &attributes, argv,
                               m_environment.empty() ? environ : environment.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(readFd);
    close(backWriteFd);
    if (rc != 0) {
        std::fprintf(stderr, "torvel12: torvel12-taskbar-guard could not be started: %s\n",
                     std::strerror(rc));
        close(m_fd);
        m_fd = -1;
        CloseBackChannel();
        m_pid = -1;
        return false;
    }
    if (m_watched)
        WatchBackChannel();
    Write("display " + m_displayName + '\n');
    if (!m_mark.isEmpty())
        Write("mark " + m_mark + '\n');
    if (!m_stateLine.isEmpty())
        Write(m_stateLine);
    return true;
}

void TTaskbarGuard::CloseBackChannel()
{
    if (m_notifier) {
        m_notifier->setEnabled(false);
        // Deleted later: this may run inside its own signal.
        m_notifier.release()->deleteLater();
    }
    if (m_backFd >= 0)
        close(m_backFd);
    m_backFd = -1;
}

// The guard's stdout has something to read: only its end of file can come,
// as the guard never writes there.
void TTaskbarGuard::GuardEnded()
{
    char byte = 0;
    ssize_t count = 0;
    do
        count = read(m_backFd, &byte, 1);
    while (count < 0 && errno == EINTR);
    if (count > 0 || (count < 0 && errno == EAGAIN))
        return;
    CloseBackChannel();
    close(m_fd);
    m_fd = -1;
    int status = 0;
    const pid_t ended = m_pid;
    if (waitpid(m_pid, &status, 0) == m_pid && WIFSIGNALED(status))
        std::fprintf(stderr, "torvel12: the taskbar guard (pid %ld) was ended by signal %d; ",
                     static_cast<long>(ended), WTERMSIG(status));
    else
        std::fprintf(stderr, "torvel12: the taskbar guard (pid %ld) has ended; ", static_cast<long>(ended));
    m_pid = -1;
    if (Spawn()) {
        std::fprintf(stderr, "a new one (pid %ld) looks after the docks\n", static_cast<long>(m_pid));
        return;
    }
    std::fprintf(stderr, "no new one could be started\n");
    if (OnLost)
        OnLost();
}

void TTaskbarGuard::Send(const QByteArray &line)
{
    if (line.startsWith("hidden") || line.startsWith("shown"))
        m_stateLine = line;
    Write(line);
}

void TTaskbarGuard::Write(const QByteArray &line)
{
    if (m_fd < 0)
        return;
    // A guard that is gone must not take the program with it: SIGPIPE is
    // held back on this thread while writing, and one it raised is taken.
    sigset_t pipeSignal, previous;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    qsizetype done = 0;
    while (done < line.size()) {
        const ssize_t written = write(m_fd, line.constData() + done,
                                      static_cast<std::size_t>(line.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            break;
        done += written;
    }
    sigset_t pending;
    sigemptyset(&pending);
    if (sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1 &&
        sigismember(&previous, SIGPIPE) == 0) {
        // Pending, so this takes it at once.
        int taken = 0;
        sigwait(&pipeSignal, &taken);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

TTaskbarGuard::~TTaskbarGuard()
{
    if (m_notifier)
        m_notifier.reset();
    if (m_fd < 0) {
        CloseBackChannel();
        return;
    }
    // End of file: with the docks shown, the guard just ends.
    close(m_fd);
    m_fd = -1;
    // Its end is the end of file on its stdout: waited for, with a bound, and
    // then it is reaped. A guard still busy after that (mapping the docks on
    // a slow server) goes on alone and is reaped by whoever inherits it.
    bool ended = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(EndWaitMs);
    for (;;) {
        const long long left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            break;
        pollfd poller{m_backFd, POLLIN, 0};
        const int ready = poll(&poller, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        char byte = 0;
        const ssize_t count = read(m_backFd, &byte, 1);
        if (count < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (count <= 0) {
            ended = true;
            break;
        }
    }
    CloseBackChannel();
    // Its descriptors are closed only as it exits: the wait is short.
    waitpid(m_pid, nullptr, ended ? 0 : WNOHANG);
}
