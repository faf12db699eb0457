/*
 * Answers system calls from a small desktop kept in memory. Each system call is logged in Calls,
 * with its arguments as texts, before it is judged, so refused calls are logged too. AttachWindow
 * hands out the handles that key m_windows, and the menu, command and lookup methods find their
 * window again through them. ChooseSystemCommand and AnnounceSettingsChange run the other way:
 * they pass events to the attached sinks and log nothing.
 */
#include "RecordingOs.h"

#include <QWidget>

#include <cstdint>

namespace {
QString Text(const char *text)
{
    return text ? QString::fromUtf8(text) : QString::fromLatin1(TRecordingOs::NullArg);
}

// The template keeps an argument's own signedness: an unsigned 32-bit 0xFFFFFFFF is logged as
// 4294967295, not as -1.
template <typename Number>
QString Decimal(Number value)
{
    return QString::number(value);
}

// A layout name is eight hexadecimal digits ("00000409").
bool ParseLayoutName(const char *klid, std::uint32_t &value)
{
    if (!klid)
        return false;
    bool ok = false;
    const QString name = QString::fromLatin1(klid);
    // A name of any other length leaves ok false, so "409" is refused while "00000409" gives
    // 0x409.
    value = name.size() == 8 ? name.toUInt(&ok, 16) : 0;
    return ok;
}
} // namespace

TRecordingOs::TRecordingOs() = default;

Os::HWND TRecordingOs::AttachWindow(QWidget *window, TSystemEventSink *sink)
{
    // A window attached again keeps its handle and its menu; only the sink is replaced.
    for (auto it = m_windows.begin(); it != m_windows.end(); ++it) {
        if (it->Widget.data() == window) {
            it->Sink = sink;
            return it.key();
        }
    }
    // Handles run 0x1000, 0x1010, 0x1020 and are not handed out again after a detach. They end in
    // the hexadecimal digit 0, so none equals TaskbarHandle, 0x7A5C.
    const Os::HWND handle = m_nextHandle;
    m_nextHandle += 0x10;
    Window &entry = m_windows[handle];
    entry.Widget = window;
    entry.Sink = sink;
    return handle;
}

void TRecordingOs::DetachWindow(Os::HWND window)
{
    m_windows.remove(window);
}

Os::HKL TRecordingOs::LoadKeyboardLayoutA(const char *klid, Os::UINT flags)
{
    Calls.append({QStringLiteral("LoadKeyboardLayoutA"), {Text(klid), Decimal(flags)}});
    std::uint32_t value = 0;
    // A refused layout answers 0 and leaves ActiveLayout as it was.
    if (!ParseLayoutName(klid, value) || UnavailableLayouts.contains(Text(klid)))
        return 0;
    if (flags & Os::KlfActivate)
        ActiveLayout = Text(klid);
    // As the system makes them: the language in both halves.
    const Os::HKL language = value & 0xFFFF;
    // "00000409" gives 0x04090409. The upper half of the name is dropped, so "00010409" gives the
    // same handle.
    return (language << 16) | language;
}

Os::HMENU TRecordingOs::GetSystemMenu(Os::HWND window, Os::BOOL revert)
{
    Calls.append({QStringLiteral("GetSystemMenu"), {Decimal(window), Decimal(revert)}});
    const auto it = m_windows.find(window);
    if (it == m_windows.end())
        return 0;
    if (revert) {
        // Back to the usual menu; the system answers no handle then.
        it->Menu.Reset();
        return 0;
    }
    // The menu handle is derived, not stored: InsertMenuA subtracts the same offset to get back to
    // the window.
    return window + MenuHandleOffset;
}

Os::BOOL TRecordingOs::InsertMenuA(Os::HMENU menu, Os::UINT position, Os::UINT flags,
                                   Os::UINT_PTR idNewItem, const char *newItem)
{
    Calls.append({QStringLiteral("InsertMenuA"),
                  {Decimal(menu), Decimal(position), Decimal(flags), Decimal(idNewItem),
                   Text(newItem)}});
    // Tested before the subtraction, which could not give a window's handle from a smaller value.
    if (menu < MenuHandleOffset)
        return 0;
    const auto it = m_windows.find(menu - MenuHandleOffset);
    if (it == m_windows.end())
        return 0;
    return it->Menu.Insert(position, flags, idNewItem, newItem) ? 1 : 0;
}

Os::HWND TRecordingOs::FindWindowA(const char *className, const char *windowName)
{
    Calls.append({QStringLiteral("FindWindowA"), {Text(className), Text(windowName)}});
    // Class names compare without case; the taskbar has no title.
    const bool taskbar = className &&
                         QString::fromUtf8(className).compare(QLatin1String("Shell_TrayWnd"),
                                                              Qt::CaseInsensitive) == 0 &&
                         (!windowName || !*windowName);
    return taskbar && HasTaskbar ? TaskbarHandle : 0;
}

Os::BOOL TRecordingOs::ShowWindow(Os::HWND window, int cmdShow)
{
    Calls.append({QStringLiteral("ShowWindow"), {Decimal(window), Decimal(cmdShow)}});
    // Visibility is kept for the taskbar alone; other windows get 0 and nothing changes.
    if (window != TaskbarHandle || !HasTaskbar)
        return 0;
    // The answer says whether the window was visible before.
    const bool wasVisible = TaskbarVisible;
    TaskbarVisible = cmdShow != Os::SwHide;
    return wasVisible ? 1 : 0;
}

void TRecordingOs::mouse_event(Os::DWORD flags, Os::DWORD dx, Os::DWORD dy, Os::DWORD data,
                               Os::ULONG_PTR extraInfo)
{
    Calls.append({QStringLiteral("mouse_event"),
                  {Decimal(flags), Decimal(dx), Decimal(dy), Decimal(data), Decimal(extraInfo)}});
    // Button and wheel events without the move flag are logged but leave Pointer alone.
    if (!(flags & Os::MouseEventfMove))
        return;
    if (flags & Os::MouseEventfAbsolute) {
        // Absolute coordinates divide the screen into 65536 steps: dx 32768 on a width of 1024
        // gives 512. The product is taken in 64 bits because a large dx times the width would
        // overflow 32.
        Pointer = QPoint(static_cast<int>(std::int64_t(dx) * ScreenWidth / 65536),
                         static_cast<int>(std::int64_t(dy) * ScreenHeight / 65536));
    } else {
        // A relative move carries signed values.
        Pointer += QPoint(static_cast<std::int32_t>(dx), static_cast<std::int32_t>(dy));
    }
}

int TRecordingOs::GetSystemMetrics(int index)
{
    Calls.append({QStringLiteral("GetSystemMetrics"), {Decimal(index)}});
    switch (index) {
    case Os::SmCxScreen:
        return ScreenWidth;
    case Os::SmCyScreen:
        return ScreenHeight;
    default:
        return 0;
    }
}

void TRecordingOs::DefaultSystemCommand(Os::HWND window, Os::UINT cmdType)
{
    Calls.append({QStringLiteral("DefWindowProcA"),
                  {Decimal(window), Decimal(Os::WmSysCommand), Decimal(cmdType), Decimal(0)}});
    const auto it = m_windows.find(window);
    if (it != m_windows.end())
        ApplyStandardSystemCommand(it->Widget, cmdType);
}

// The pointer leads into the window's own entry, so it must not be used after DetachWindow.
const TSystemMenuModel *TRecordingOs::SystemMenuOf(Os::HWND window) const
{
    const auto it = m_windows.find(window);
    return it == m_windows.end() ? nullptr : &it->Menu;
}

void TRecordingOs::ChooseSystemCommand(Os::HWND window, Os::UINT cmdType)
{
    const auto it = m_windows.find(window);
    if (it != m_windows.end() && it->Sink)
        it->Sink->SystemCommand(cmdType);
}

void TRecordingOs::AnnounceSettingsChange()
{
    // A copy: a sink may attach or detach windows while it handles the news.
    const QList<Window> windows = m_windows.values();
    for (const Window &window : windows) {
        if (window.Sink)
            window.Sink->SettingsChanged();
    }
}

Os::HWND TRecordingOs::HandleOf(const QWidget *window) const
{
    for (auto it = m_windows.begin(); it != m_windows.end(); ++it) {
        if (it->Widget.data() == window)
            return it.key();
    }
    // 0 can stand for "not attached" because handles start at 0x1000.
    return 0;
}
