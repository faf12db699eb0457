/*
 * Ends the program after the first paint of a chosen widget and reports when that frame was done.
 * An event filter on the application waits for the paint, then queues a zero timer that waits for
 * the server, reports and quits, in that order. The application object must exist before either
 * entry function is called, and the filter must be in place before the window is shown, or the
 * first paint is missed.
 */
#include "bench/FirstFrame.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QString>
#include <QTimer>

#ifdef TORVEL_BENCH_XCB
#include <xcb/xcb.h>
#endif

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Under X11: one round trip to the server, so that the frame just flushed
// has been taken by the server when the time is read.
void WaitForTheServer()
{
#ifdef TORVEL_BENCH_XCB
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    // The reply's content is unused: waiting for it blocks until the server has handled the
    // requests sent before it. The caller owns the reply, and free accepts null if the connection
    // failed.
    if (xcb_connection_t *connection = x11 ? x11->connection() : nullptr)
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
#endif
}

// Started by the launcher (Launch.cpp): hands it back its exec time and the
// first frame's, both on its clock.
void ReportToTheLauncher()
{
    const char *fd = std::getenv("TORVEL_BENCH_FRAME_FD");
    const char *execAt = std::getenv("TORVEL_BENCH_EXEC_NS");
    // Run without the launcher, the program reports nothing but still quits after its frame.
    if (!fd || !execAt)
        return;
    // steady_clock is CLOCK_MONOTONIC, the launcher's clock.
    const long long now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                              std::chrono::steady_clock::now().time_since_epoch())
                              .count();
    // The exec time goes back as the text it came in: "1000" and a frame at 51000 give "1000
    // 51000".
    const std::string line = std::string(execAt) + ' ' + std::to_string(now) + '\n';
    const int out = std::atoi(fd);
    if (write(out, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
        std::perror("first frame: report");
}

class TFirstFrameWatch : public QObject
{
public:
    explicit TFirstFrameWatch(const QString &widgetName, bool (*ready)(QObject *) = nullptr)
        : QObject(QCoreApplication::instance())
        , m_widgetName(widgetName)
        , m_ready(ready)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // m_seen lets one paint through, so later repaints queue no second report. When a ready
        // function is given, it decides alone and the name is not compared.
        if (!m_seen && event->type() == QEvent::Paint && watched->isWidgetType()
            && (m_ready ? m_ready(watched) : watched->objectName() == m_widgetName)) {
            m_seen = true;
            // The filter sees the event before the widget does, so nothing is painted yet; the
            // timer fires once control is back in the event loop.
            QTimer::singleShot(0, QCoreApplication::instance(), [] {
                WaitForTheServer();
                ReportToTheLauncher();
                QCoreApplication::quit();
            });
        }
        // The event is passed on, or the widget would never paint.
        return false;
    }

private:
    QString m_widgetName;
    bool (*m_ready)(QObject *) = nullptr;
    bool m_seen = false;
};

} // namespace

void QuitAfterFirstFrame(const QString &widgetName)
{
    QCoreApplication *application = QCoreApplication::instance();
    application->installEventFilter(new TFirstFrameWatch(widgetName));
}

void QuitAfterFirstFrameWhen(bool (*ready)(QObject *painted))
{
    QCoreApplication *application = QCoreApplication::instance();
    application->installEventFilter(new TFirstFrameWatch(QString(), ready));
}
