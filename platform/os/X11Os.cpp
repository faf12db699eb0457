// The services on an X11 desktop, each with the nearest real effect:
//   keyboard layouts   the XKB groups of the server's keymap, found by the
//                      layout names of _XKB_RULES_NAMES ("us,ru") or else by
//                      the groups' own names ("English (US)", "Russian");
//   the taskbar        the desktop's dock and panel windows (EWMH
//                      _NET_WM_WINDOW_TYPE_DOCK), unmapped and mapped again;
//   mouse_event        a pointer warp to the pixel the 0..65535 coordinates
//                      name on the primary screen;
//   the system menu    our own popup, as on any Qt desktop (TDesktopOs);
//   the window frame   without the resize function in the Motif hints, where
//                      the window manager keeps the window maximized all the
//                      same (TFrameHints).
// X11 has no announcement of changed regional settings, so SettingsChanged is
// never called here.
//
// Hidden docks outlive a program that dies without showing them again, so
// the first hiding starts a small guard process (torvel12-taskbar-guard, next
// to the program or in its libexec folder) that is told which windows are
// hidden and maps them again when the program's end closes its stdin; see
// platform/x11/TaskbarGuard.cpp. A guard that ends first is replaced (or, if
// none can be started, the docks are shown again at once). Each hidden dock
// carries a mark naming this run (platform/x11/DockMarks.h): a dock that
// another live run has hidden is left to it, and one that a dead run left
// hidden (killed together with its guard) is shown again when found.
//
// The docks are looked for, and the guard started when there are any, at the
// program's start on a thread of their own (PrepareOsServices,
// platform/x11/DockSearch.h), while the toolkit starts; the first FindWindowA
// takes what that search found. Made without it (the tests), the services
// look for themselves.
//
// The X calls go over a connection of our own to the display Qt uses, so that
// our requests and their errors stay apart from Qt's; every change is synced
// before the call returns, so that the effect is there when it does.

#include "platform/os/DesktopOs.h"
#include "platform/os/DisplayChoice.h"
#include "platform/os/OsChoice.h"
#include "platform/x11/DockSearch.h"
#include "platform/x11/FrameHints.h"
#include "platform/x11/TaskbarGuardClient.h"

#include <QGuiApplication>
#include <QString>
#include <QVector>
#include <QWidget>

#include <cstdint>
#include <cstring>

namespace {

// The languages we can find in a keymap: the layout name of xkeyboard-config
// and the start of the group name it gives that layout.
struct TLanguageLayout
{
    std::uint16_t Language;
    const char *Layout;
    const char *GroupName;
};

constexpr TLanguageLayout KnownLayouts[] = {
    {0x0409, "us", "English (US"},  {0x0809, "gb", "English (UK"}, {0x0419, "ru", "Russian"},
    {0x0422, "ua", "Ukrainian"},    {0x0423, "by", "Belarusian"},  {0x0407, "de", "German"},
    {0x040C, "fr", "French"},       {0x0410, "it", "Italian"},     {0x0C0A, "es", "Spanish"},
    {0x0415, "pl", "Polish"},       {0x043F, "kz", "Kazakh"},
};

const TLanguageLayout *LayoutOf(const char *klid)
{
    if (!klid || std::strlen(klid) != 8)
        return nullptr;
    bool ok = false;
    const unsigned value = QString::fromLatin1(klid).toUInt(&ok, 16);
    if (!ok)
        return nullptr;
    for (const TLanguageLayout &layout : KnownLayouts) {
        if (layout.Language == (value & 0xFFFF))
            return &layout;
    }
    return nullptr;
}

// The taskbar's handle: our window handles count up from 0x1000 and X
// resource ids have 29 bits, so it is mistaken for neither.
constexpr Os::HWND DockHandle = 0xE0000D0C;

// The system menu, the standard commands and the screen size are the plain
// Qt ones of TDesktopOs; the rest reaches the X server.
class TX11Os final : public TDesktopOs
{
public:
    TX11Os();
    ~TX11Os() override;
    TX11Os(const TX11Os &) = delete;
    TX11Os &operator=(const TX11Os &) = delete;

    Os::HWND AttachWindow(QWidget *window, TSystemEventSink *sink) override;
    Os::HKL LoadKeyboardLayoutA(const char *klid, Os::UINT flags) override;
    Os::HWND FindWindowA(const char *className, const char *windowName) override;
    Os::BOOL ShowWindow(Os::HWND window, int cmdShow) override;
    void mouse_event(Os::DWORD flags, Os::DWORD dx, Os::DWORD dy, Os::DWORD data,
                     Os::ULONG_PTR extraInfo) override;

private:
    // The X side, below.
    void OpenDisplay();
    int GroupOfLayout(const TLanguageLayout &layout) const;
    QVector<unsigned long> FindDocks() const;
    bool IsDock(unsigned long window) const;
    QVector<unsigned long> DocksOfThisRun();
    void GuardLost();

    Display *m_display = nullptr;
    unsigned long m_windowTypeAtom = 0;
    unsigned long m_dockTypeAtom = 0;
    unsigned long m_rulesNamesAtom = 0;
    unsigned long m_markAtom = 0;
    unsigned long m_frameAtoms[TFrameHints::AtomCount] = {}; // TFrameHints'
    QByteArray m_mark; // on the docks this run hides
    QVector<unsigned long> m_docks; // as the first FindWindowA found them
    bool m_docksLooked = false;
    bool m_onQtsDisplay = false; // the display Qt's own connection is to
    std::unique_ptr<TTaskbarGuard> m_guard = std::make_unique<TTaskbarGuard>();
    bool m_guardTried = false;
    // What the search at the program's start found (DockSearch.h), taken by
    // the first FindWindowA instead of a walk of its own.
    bool m_searchedAtStart = false;
    TDockSearch m_startSearch;
    bool m_docksHidden = false;
    std::unique_ptr<TFrameHints> m_frameHints;
};

TX11Os::TX11Os()
{
    OpenDisplay();
    m_frameHints = std::make_unique<TFrameHints>(m_display, m_frameAtoms);
}

Os::HWND TX11Os::AttachWindow(QWidget *window, TSystemEventSink *sink)
{
    const Os::HWND handle = TDesktopOs::AttachWindow(window, sink);
    if (handle)
        m_frameHints->Watch(window);
    return handle;
}

} // namespace

// From here on the X headers are in, with their macros (None, KeyPress, Bool,
// ...): no Qt event names below this line.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include "platform/x11/DockMarks.h"
#include "platform/x11/DockWindows.h"
#include "platform/x11/ErrorTrap.h"

#if defined(TORVEL_X11_XCB) && QT_CONFIG(xcb)
#include <xcb/xcb.h>
#endif

#include <cstdio>
#include <cstdlib>

namespace {

void TX11Os::OpenDisplay()
{
    QByteArray name;
#if QT_CONFIG(xcb)
    if (qGuiApp) {
        if (auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
            if (Display *qtDisplay = x11->display())
                name = DisplayString(qtDisplay);
        }
    }
#endif
    // The connection that saw the server answer at start, when it is to the
    // same display; otherwise one of our own.
    Display *display = TakeProbedXConnection();
    if (display && !name.isEmpty() && name != DisplayString(display)) {
        XCloseDisplay(display);
        display = nullptr;
    }
    if (!display)
        display = XOpenDisplay(name.isEmpty() ? nullptr : name.constData());
    if (!display)
        return;
    m_onQtsDisplay = !name.isEmpty() && name == DisplayString(display);
    int opcode = 0, event = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
    XkbQueryExtension(display, &opcode, &event, &error, &major, &minor);
    m_display = display;
    // Our four atoms and the frame hints' in one round trip to the server.
    constexpr int Own = 4, Count = Own + TFrameHints::AtomCount;
    char *names[Count] = {const_cast<char *>("_NET_WM_WINDOW_TYPE"), const_cast<char *>("_NET_WM_WINDOW_TYPE_DOCK"),
                          const_cast<char *>("_XKB_RULES_NAMES"), const_cast<char *>(DockMarkProperty)};
    for (int i = 0; i < TFrameHints::AtomCount; ++i)
        names[Own + i] = const_cast<char *>(TFrameHints::AtomNames[i]);
    Atom atoms[Count] = {};
    if (XInternAtoms(display, names, Count, False, atoms)) {
        m_windowTypeAtom = atoms[0];
        m_dockTypeAtom = atoms[1];
        m_rulesNamesAtom = atoms[2];
        m_markAtom = atoms[3];
        for (int i = 0; i < TFrameHints::AtomCount; ++i)
            m_frameAtoms[i] = atoms[Own + i];
    }
    m_mark = QByteArray::fromStdString(OwnDockMark());
    // The docks looked for, and the guard started for them, while the
    // toolkit started: on this display, they are taken over.
    if (TakeDockSearch(DisplayString(display), m_startSearch)) {
        m_searchedAtStart = true;
        m_guardTried = m_startSearch.GuardTried;
        if (m_startSearch.Guard) {
            m_guard = std::move(m_startSearch.Guard);
            m_guard->Watch();
        }
    }
    m_guard->OnLost = [this] { GuardLost(); };
}

TX11Os::~TX11Os()
{
    m_frameHints.reset(); // before its connection
    if (m_display)
        XCloseDisplay(m_display);
}

int TX11Os::GroupOfLayout(const TLanguageLayout &layout) const
{
    Display *display = m_display;
    TErrorTrap trap(display);

    // _XKB_RULES_NAMES: rules, model, layouts, variants, options, each ended by a NUL.
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(display, DefaultRootWindow(display), m_rulesNamesAtom, 0, 1024, False,
                           XA_STRING, &type, &format, &count, &after, &data) == Success &&
        data) {
        QList<QByteArray> fields = QByteArray(reinterpret_cast<const char *>(data),
                                              static_cast<qsizetype>(count))
                                       .split('\0');
        XFree(data);
        if (fields.size() > 2 && !fields[2].isEmpty()) {
            const QList<QByteArray> layouts = fields[2].split(',');
            for (qsizetype group = 0; group < layouts.size() && group < XkbNumKbdGroups; ++group) {
                if (layouts[group].trimmed() == layout.Layout)
                    return static_cast<int>(group);
            }
            return -1;
        }
    }

    // No layout list: the names the keymap gives its groups.
    int found = -1;
    // An empty map of the core keyboard, then its group names.
    if (XkbDescPtr keyboard = XkbGetMap(display, 0, XkbUseCoreKbd)) {
        if (XkbGetNames(display, XkbGroupNamesMask, keyboard) == Success && keyboard->names) {
            for (int group = 0; group < XkbNumKbdGroups && found < 0; ++group) {
                if (keyboard->names->groups[group] == None)
                    continue;
                if (char *groupName = XGetAtomName(display, keyboard->names->groups[group])) {
                    if (std::strncmp(groupName, layout.GroupName, std::strlen(layout.GroupName)) == 0)
                        found = group;
                    XFree(groupName);
                }
            }
        }
        XkbFreeKeyboard(keyboard, 0, True);
    }
    return found;
}

Os::HKL TX11Os::LoadKeyboardLayoutA(const char *klid, Os::UINT flags)
{
    const TLanguageLayout *layout = LayoutOf(klid);
    if (!layout || !m_display)
        return 0;
    // A layout the keymap lacks does not load, and the current one stays.
    const int group = GroupOfLayout(*layout);
    if (group < 0)
        return 0;
    if (flags & Os::KlfActivate) {
        Display *display = m_display;
        TErrorTrap trap(display);
        XkbLockGroup(display, XkbUseCoreKbd, static_cast<unsigned>(group));
    }
    const Os::HKL language = layout->Language;
    return (language << 16) | language;
}

bool TX11Os::IsDock(unsigned long window) const
{
    return IsDockWindow(m_display, window, m_windowTypeAtom, m_dockTypeAtom);
}

#if defined(TORVEL_X11_XCB) && QT_CONFIG(xcb)
// FindDocks' walk on Qt's own connection (FindDocksOnConnection: a round trip
// a level; under a window manager, whose frames each hold several windows,
// Xlib's one trip a window made the walk some hundred trips at the start).
// The same windows in the same order; false without that connection.
bool FindDocksOnQtsConnection(Window root, Atom windowType, Atom dockType, QVector<unsigned long> &docks)
{
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    std::vector<unsigned long> found;
    if (!x11 || !FindDocksOnConnection(x11->connection(), root, windowType, dockType, found))
        return false;
    docks = QVector<unsigned long>(found.begin(), found.end());
    return true;
}
#endif

QVector<unsigned long> TX11Os::FindDocks() const
{
#if defined(TORVEL_X11_XCB) && QT_CONFIG(xcb)
    // On the program's display; another display (the tests') has Xlib's walk below.
    if (QVector<unsigned long> docks;
        m_onQtsDisplay && FindDocksOnQtsConnection(DefaultRootWindow(m_display), m_windowTypeAtom, m_dockTypeAtom, docks))
        return docks;
#endif
    Display *display = m_display;
    TErrorTrap trap(display);
    QVector<unsigned long> docks;

    // The top-level windows and, for window managers that put each client in
    // a frame (and some in a wrapper inside that), two levels below them. The
    // map state is not looked at: hidden docks are found too.
    QVector<Window> level{DefaultRootWindow(display)};
    for (int depth = 0; depth < 3; ++depth) {
        QVector<Window> next;
        for (const Window parent : level) {
            Window root = 0, parentOfParent = 0;
            Window *children = nullptr;
            unsigned int count = 0;
            if (!XQueryTree(display, parent, &root, &parentOfParent, &children, &count))
                continue;
            for (unsigned int i = 0; i < count; ++i) {
                if (IsDock(children[i])) {
                    if (!docks.contains(children[i]))
                        docks.append(children[i]);
                } else {
                    next.append(children[i]);
                }
            }
            if (children)
                XFree(children);
        }
        level = next;
    }
    return docks;
}

Os::HWND TX11Os::FindWindowA(const char *className, const char *windowName)
{
    // Only the taskbar is looked for; it has no title, and a title asked for is
    // not compared.
    Q_UNUSED(windowName);
    if (!m_display || !className || qstricmp(className, "Shell_TrayWnd") != 0)
        return 0;
    // Looked for once a run: at its close the program asks again for the
    // docks it hid at its start, which are these (a walk of every window and
    // frame, a round trip to the server for each, under a window manager's many).
    if (!m_docksLooked) {
        m_docksLooked = true;
        m_docks = DocksOfThisRun();
    }
    return m_docks.isEmpty() ? 0 : DockHandle;
}

// The docks less those another live run has hidden; a dock a dead run left
// hidden is mapped again here, and is this run's from now on.
QVector<unsigned long> TX11Os::DocksOfThisRun()
{
    const bool searched = m_searchedAtStart;
    m_searchedAtStart = false;
    const QVector<unsigned long> found = searched
        ? QVector<unsigned long>(m_startSearch.Docks.begin(), m_startSearch.Docks.end())
        : FindDocks();
    Display *display = m_display;
    TErrorTrap trap(display);
    QVector<unsigned long> docks;
    for (qsizetype i = 0; i < found.size(); ++i) {
        const unsigned long dock = found[i];
        const std::string mark = searched ? m_startSearch.Marks[static_cast<std::size_t>(i)]
                                          : DockMark(display, dock, m_markAtom);
        if (!mark.empty() && mark != m_mark.toStdString()) {
            if (IsMarkOfLiveRun(mark))
                continue;
            std::fprintf(stderr, "torvel12: dock 0x%lx was left hidden by a run that has ended (%s); shown again\n",
                         dock, mark.c_str());
            XMapWindow(display, dock);
            UnmarkDock(display, dock, m_markAtom);
        }
        docks.append(dock);
    }
    return docks;
}

// The guard has ended and no new one could be started: nothing would show
// hidden docks after a crash, so they are shown now.
void TX11Os::GuardLost()
{
    if (!m_docksHidden || !m_display)
        return;
    std::fprintf(stderr, "torvel12: the docks are shown again, as no taskbar guard looks after them\n");
    Display *display = m_display;
    TErrorTrap trap(display);
    for (const Window dock : std::as_const(m_docks)) {
        XMapWindow(display, dock);
        UnmarkDock(display, dock, m_markAtom);
    }
    m_docksHidden = false;
}

Os::BOOL TX11Os::ShowWindow(Os::HWND window, int cmdShow)
{
    if (window != DockHandle || !m_display || m_docks.isEmpty())
        return 0;
    Display *display = m_display;
    const bool hide = cmdShow == Os::SwHide;
    if (hide) {
        if (!m_guardTried) {
            m_guardTried = true;
            m_guard->Start(DisplayString(display), m_mark);
        }
        // The guard hears of the windows before they go: whenever the program
        // ends from here on, they are mapped again.
        QByteArray line = "hidden";
        for (const Window dock : std::as_const(m_docks))
            line += " 0x" + QByteArray::number(static_cast<qulonglong>(dock), 16);
        m_guard->Send(line + '\n');
    }
    bool wasVisible = false;
    {
        TErrorTrap trap(display);
        for (const Window dock : std::as_const(m_docks)) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display, dock, &attributes) && attributes.map_state == IsViewable)
                wasVisible = true;
            if (hide) {
                // Marked first, so that a run that finds it hidden knows whose
                // it is; then unmapped, and the window manager told so as
                // ICCCM asks, so that a managed dock gives up its frame and
                // its reserved space.
                MarkDock(display, dock, m_markAtom, m_mark.toStdString());
                XWithdrawWindow(display, dock, DefaultScreen(display));
            } else {
                XMapWindow(display, dock);
                UnmarkDock(display, dock, m_markAtom);
            }
        }
    } // synced here
    m_docksHidden = hide;
    if (!hide)
        m_guard->Send("shown\n");
    return wasVisible ? 1 : 0;
}

void TX11Os::mouse_event(Os::DWORD flags, Os::DWORD dx, Os::DWORD dy, Os::DWORD data,
                         Os::ULONG_PTR extraInfo)
{
    // Button and wheel events are not synthesized: the program only moves.
    Q_UNUSED(data);
    Q_UNUSED(extraInfo);
    if (!m_display || !(flags & Os::MouseEventfMove))
        return;
    Display *display = m_display;
    TErrorTrap trap(display);
    if (flags & Os::MouseEventfAbsolute) {
        QRect screen = PrimaryScreen();
        if (screen.isEmpty()) {
            screen = QRect(0, 0, DisplayWidth(display, DefaultScreen(display)),
                           DisplayHeight(display, DefaultScreen(display)));
        }
        const auto x = static_cast<int>(std::int64_t(dx) * screen.width() / 65536);
        const auto y = static_cast<int>(std::int64_t(dy) * screen.height() / 65536);
        XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, screen.x() + x,
                     screen.y() + y);
    } else {
        // A relative move carries signed values.
        XWarpPointer(display, None, None, 0, 0, 0, 0, static_cast<std::int32_t>(dx),
                     static_cast<std::int32_t>(dy));
    }
}

} // namespace

std::unique_ptr<TOsServices> CreateX11OsServices()
{
    return std::make_unique<TX11Os>();
}
