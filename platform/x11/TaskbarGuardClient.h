#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sys/types.h>

class QSocketNotifier;

// The guard process that shows the docks again if the program ends without
// doing so. It gets stdin from a pipe whose write end only we hold (close on
// exec, so no other child keeps it), and every other descriptor of ours is
// closed for it: our end, whatever way it comes, is its end of file. Its
// stdout is a pipe back to us, which it never writes to: its end, whatever
// way it comes, is our end of file there, seen by the event loop (no work
// per answer). A guard that ends while we run is replaced by a new one, told
// what the last one knew; when none can be started, OnLost is called.
class TTaskbarGuard
{
public:
    TTaskbarGuard();
    ~TTaskbarGuard();
    TTaskbarGuard(const TTaskbarGuard &) = delete;
    TTaskbarGuard &operator=(const TTaskbarGuard &) = delete;

    bool IsStarted() const { return m_fd >= 0; }
    // Starts the guard for the display given; false (with a line on stderr)
    // when it cannot be started, and the program goes on without it.
    // The mark is the one the program puts on the docks it hides.
    bool Start(const QByteArray &displayName, const QByteArray &mark);
    // The same before the application object exists, on any thread: the
    // guard is looked for in the folder given, started with the environment
    // given, and its end is not watched until Watch is called (on the
    // application's thread, once the application object exists).
    bool StartUnwatched(const QByteArray &displayName, const QByteArray &mark, const std::string &programFolder,
                        const std::vector<std::string> &environment);
    void Watch();
    // One line of the guard's protocol, newline included. The last "hidden"
    // or "shown" line is kept for a guard that replaces this one.
    void Send(const QByteArray &line);
    pid_t Pid() const { return m_pid; }
    // Called when the guard has ended and no new one could be started.
    std::function<void()> OnLost;

    // How many guards in all a run starts: a guard that keeps ending is not
    // replaced for ever.
    static constexpr int MaxStarts = 4;
    // How long the program's end waits for the guard's.
    static constexpr int EndWaitMs = 500;

private:
    static QByteArray ProgramPath(const QString &folder);
    bool StartFrom(const QString &programFolder, const QByteArray &displayName, const QByteArray &mark);
    bool Spawn();
    void WatchBackChannel();
    void Write(const QByteArray &line);
    void GuardEnded();
    void CloseBackChannel();
    int m_fd = -1;     // the guard's stdin
    int m_backFd = -1; // its stdout's other end: end of file when it ends
    pid_t m_pid = -1;
    int m_starts = 0;
    QByteArray m_path;
    QByteArray m_displayName;
    QByteArray m_mark;
    QByteArray m_stateLine;
    std::vector<std::string> m_environment; // empty: the process's own
    bool m_watched = false;
    std::unique_ptr<QSocketNotifier> m_notifier;
};
