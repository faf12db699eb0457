#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVector>

class QWidget;
// Xlib's display, declared as Xlib does (its name is Xlib's, not ours).
typedef struct _XDisplay Display; // NOLINT(bugprone-reserved-identifier)

// Takes the resize function out of a top-level window's Motif hints
// (_MOTIF_WM_HINTS) when it is shown, so that a window manager that honours
// them offers no resizing. Once the window manager has taken the window, a
// maximized window that it will not keep maximized without that function
// (openbox ties the one to the other) gets Qt's own hints back and its
// maximizing asked for again. Without a window manager the hints stay.
// What the window manager allows is read when it says so (a PropertyNotify
// of _NET_WM_ALLOWED_ACTIONS on Qt's connection); where Qt's X events cannot
// be seen (no xcb headers at build time), it is asked every 20 ms for five
// seconds instead.
class TFrameHints : public QObject, public QAbstractNativeEventFilter
{
public:
    // The atoms it uses, in the order of AtomNames: interned by the caller,
    // with its own, in one round trip to the server.
    static constexpr int AtomCount = 6;
    static constexpr const char *AtomNames[AtomCount] = {
        "_MOTIF_WM_HINTS",           "_NET_WM_ALLOWED_ACTIONS",      "_NET_WM_ACTION_MAXIMIZE_HORZ",
        "_NET_WM_STATE",             "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"};

    // Over the connection given (none: nothing is done).
    TFrameHints(Display *display, const unsigned long (&atoms)[AtomCount]);

    // The window whose frame is looked after from its next show on.
    void Watch(QWidget *window);

    ~TFrameHints() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    void TakeOutResize(QWidget *window);
    // Whether the window manager has said what it allows, and what then.
    void CheckWindowManager();

    Display *m_display;
    unsigned long m_atoms[AtomCount] = {};
    QPointer<QWidget> m_window;
    unsigned long m_id = 0;      // its native window once done
    QVector<long> m_qtHints;     // Qt's hints as they were
    // Until the window manager has said it: listening to Qt's events, or
    // else asking on a timer.
    void StartListening();
    void StopListening();
    bool m_listening = false;
    QTimer m_check;
    int m_checksLeft = 0;
};
