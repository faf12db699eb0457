// The program's side of the taskbar guard (platform/x11/TaskbarGuard.cpp):
// starts it and speaks its protocol. POSIX only; no X calls here.
#include "platform/x11/TaskbarGuardClient.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

QByteArray TTaskbarGuard::ProgramPath()
{
    static const char name[] = "torvel12-taskbar-guard";
    // Next to the program in the build tree; installed, in the package's own
    // folder, found from the program's folder (bin/../libexec/torvel12), so
    // that an installation works wherever its prefix is.
    QStringList candidates;
    if (QCoreApplication::instance()) {
        const QString folder = QCoreApplication::applicationDirPath() + QLatin1Char('/');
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

bool TTaskbarGuard::Start(const QByteArray &displayName)
{
    const QByteArray path = ProgramPath();
    if (path.isEmpty()) {
        std::fprintf(stderr, "torvel12: torvel12-taskbar-guard not found next to the program; "
                             "the taskbar is shown again only when the window closes\n");
        return false;
    }
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return false;
    // Both ends above the standard descriptors, so that the child's stdin is
    // a fresh copy whatever of 0, 1, 2 the program had open.
    int readFd = fcntl(fds[0], F_DUPFD_CLOEXEC, 3);
    m_fd = fcntl(fds[1], F_DUPFD_CLOEXEC, 3);
    close(fds[0]);
    close(fds[1]);
    if (readFd < 0 || m_fd < 0) {
        if (readFd >= 0)
            close(readFd);
        if (m_fd >= 0)
            close(m_fd);
        m_fd = -1;
        return false;
    }
    // A guard that stops reading must never stall the window.
    fcntl(m_fd, F_SETFL, fcntl(m_fd, F_GETFL) | O_NONBLOCK);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, readFd, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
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

    char *argv[] = {const_cast<char *>(path.constData()), nullptr};
    const int rc = posix_spawn(&m_pid, path.constData(), &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(readFd);
    if (rc != 0) {
        std::fprintf(stderr, "torvel12: torvel12-taskbar-guard could not be started: %s\n",
                     std::strerror(rc));
        close(m_fd);
        m_fd = -1;
        m_pid = -1;
        return false;
    }
    Send("display " + displayName + '\n');
    return true;
}

void TTaskbarGuard::Send(const QByteArray &line)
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
    if (m_fd < 0)
        return;
    // End of file: with the docks shown, the guard just ends.
    close(m_fd);
    m_fd = -1;
    // Reaped if it ends soon; otherwise it goes on alone and is reaped by
    // whoever inherits it when we are gone.
    for (int i = 0; i < 50; ++i) {
        const pid_t done = waitpid(m_pid, nullptr, WNOHANG);
        if (done == m_pid || done < 0)
            break;
        usleep(10 * 1000);
    }
}
