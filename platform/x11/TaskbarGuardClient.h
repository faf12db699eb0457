#pragma once

#include <QByteArray>

#include <sys/types.h>

// The guard process that shows the docks again if the program ends without
// doing so. It gets stdin from a pipe whose write end only we hold (close on
// exec, so no other child keeps it), and every other descriptor of ours is
// closed for it: our end, whatever way it comes, is its end of file.
class TTaskbarGuard
{
public:
    TTaskbarGuard() = default;
    ~TTaskbarGuard();
    TTaskbarGuard(const TTaskbarGuard &) = delete;
    TTaskbarGuard &operator=(const TTaskbarGuard &) = delete;

    bool IsStarted() const { return m_fd >= 0; }
    // Starts the guard for the display given; false (with a line on stderr)
    // when it cannot be started, and the program goes on without it.
    bool Start(const QByteArray &displayName);
    // One line of the guard's protocol, newline included.
    void Send(const QByteArray &line);

private:
    static QByteArray ProgramPath();
    int m_fd = -1;
    pid_t m_pid = -1;
};
