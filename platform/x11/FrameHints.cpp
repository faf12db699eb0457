#include "platform/x11/FrameHints.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#if defined(TORVEL_X11_XCB)
#include <xcb/xcb.h>
#endif

namespace {

// The places of the atoms in TFrameHints::AtomNames.
enum : int { MotifHints, AllowedActions, ActionMaximizeHorz, WmState, MaximizedVert, MaximizedHorz };

} // namespace

#include <algorithm>
#include <iterator>

TFrameHints::TFrameHints(Display *display, const unsigned long (&atoms)[AtomCount]) : m_display(display)
{
    std::copy(std::begin(atoms), std::end(atoms), std::begin(m_atoms));
    m_check.setInterval(20);
    connect(&m_check, &QTimer::timeout, this, [this] { CheckWindowManager(); });
}

void TFrameHints::Watch(QWidget *window)
{
    if (!m_display || !window || window == m_window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    m_id = 0;
    window->installEventFilter(this);
}

TFrameHints::~TFrameHints()
{
    StopListening();
}

void TFrameHints::StartListening()
{
#if defined(TORVEL_X11_XCB)
    if (!m_listening && QCoreApplication::instance()) {
        QCoreApplication::instance()->installNativeEventFilter(this);
        m_listening = true;
    }
#else
    // The window manager says what it allows once it has taken the window;
    // without one, nothing is ever said: five seconds of asking.
    m_checksLeft = 250;
    m_check.start();
#endif
}

void TFrameHints::StopListening()
{
    m_check.stop();
    if (m_listening && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
    m_listening = false;
}

bool TFrameHints::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result)
{
    Q_UNUSED(result);
#if defined(TORVEL_X11_XCB)
    if (m_id == 0 || eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & 0x7F) != XCB_PROPERTY_NOTIFY)
        return false;
    const auto *change = reinterpret_cast<const xcb_property_notify_event_t *>(event);
    if (change->window == m_id && change->atom == m_atoms[AllowedActions] && change->state == XCB_PROPERTY_NEW_VALUE)
        CheckWindowManager(); // Qt handles the event as ever
#else
    Q_UNUSED(eventType);
    Q_UNUSED(message);
#endif
    return false;
}

bool TFrameHints::eventFilter(QObject *watched, QEvent *event)
{
    // The show comes before the native window is mapped, and after Qt has
    // made it and written its hints.
    if (event->type() == QEvent::Show && watched == m_window && m_window->isWindow())
        TakeOutResize(m_window);
    return false;
}

// From here on the X headers are in, with their macros: no Qt event names
// below this line.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include "platform/x11/ErrorTrap.h"

namespace {

// _MOTIF_WM_HINTS: flags, functions, decorations, input mode, status. With
// MWM_FUNC_ALL among the functions, the others listed are the ones taken away.
constexpr long MwmHintsFunctions = 1L << 0;
constexpr long MwmFuncAll = 1L << 0;
constexpr long MwmFuncResize = 1L << 1;
constexpr int MwmHintsLength = 5;

// A 32-bit property as longs (as Xlib hands them over); empty when the
// window has none.
QVector<long> LongProperty(Display *display, Window window, Atom property)
{
    QVector<long> values;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, 64, False, AnyPropertyType, &type, &format,
                           &count, &after, &data) == Success &&
        data) {
        if (format == 32) {
            const auto *items = reinterpret_cast<const long *>(data);
            for (unsigned long i = 0; i < count; ++i)
                values.append(items[i]);
        }
        XFree(data);
    }
    return values;
}

void SetHints(Display *display, Window window, Atom property, const QVector<long> &hints)
{
    XChangeProperty(display, window, property, property, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(hints.constData()),
                    static_cast<int>(hints.size()));
}

} // namespace

void TFrameHints::TakeOutResize(QWidget *window)
{
    const auto id = static_cast<Window>(window->winId());
    if (id == m_id)
        return;
    Display *display = m_display;
    TErrorTrap trap(display);
    const Atom hintsAtom = m_atoms[MotifHints];
    m_id = id;
    m_qtHints = LongProperty(display, id, hintsAtom);
    QVector<long> hints = m_qtHints;
    hints.resize(MwmHintsLength);
    if (!(hints[0] & MwmHintsFunctions)) {
        hints[0] |= MwmHintsFunctions;
        hints[1] = MwmFuncAll | MwmFuncResize;
    } else if (hints[1] & MwmFuncAll) {
        hints[1] |= MwmFuncResize;
    } else {
        hints[1] &= ~MwmFuncResize;
    }
    SetHints(display, id, hintsAtom, hints);
    StartListening();
}

void TFrameHints::CheckWindowManager()
{
    if (!m_window || (m_check.isActive() && --m_checksLeft < 0)) {
        StopListening();
        return;
    }
    Display *display = m_display;
    TErrorTrap trap(display);
    const QVector<long> allowed =
        LongProperty(display, m_id, m_atoms[AllowedActions]);
    if (allowed.isEmpty())
        return;
    StopListening();
    const Atom maximize = m_atoms[ActionMaximizeHorz];
    if (!(m_window->windowState() & Qt::WindowMaximized) || allowed.contains(static_cast<long>(maximize)))
        return;
    const Atom hintsAtom = m_atoms[MotifHints];
    if (m_qtHints.isEmpty())
        XDeleteProperty(display, m_id, hintsAtom);
    else
        SetHints(display, m_id, hintsAtom, m_qtHints);
    // _NET_WM_STATE: add both maximized states, asked by an ordinary client.
    XEvent request = {};
    request.xclient.type = ClientMessage;
    request.xclient.window = m_id;
    request.xclient.message_type = m_atoms[WmState];
    request.xclient.format = 32;
    request.xclient.data.l[0] = 1;
    request.xclient.data.l[1] = static_cast<long>(m_atoms[MaximizedVert]);
    request.xclient.data.l[2] = static_cast<long>(m_atoms[MaximizedHorz]);
    request.xclient.data.l[3] = 1;
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &request);
}
