/*
 * Plays the system for tests. A service call is first written to Calls as texts, before its
 * arguments are checked, so failed calls are recorded too; the answer then comes from public
 * fields that a test can set, such as the screen size and the taskbar flags. Windows, menus and
 * default commands are left to the window table. In the other direction, ChooseSystemCommand and
 * AnnounceSettingsChange call the sinks that were given to AttachWindow.
 */
#include "platform/os/RecordingOs.h"

#include <QWidget>

#include <cstdint>

namespace {
QString Text(const char *text)
{
    // Keeps a null pointer distinct from an empty string, which is recorded as an empty text.
    return text ? QString::fromUtf8(text) : QString::fromLatin1(TRecordingOs::NullArg);
}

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
    // The length is checked apart because toUInt would also take shorter numbers: "409" is refused
    // here, with value 0 and ok still false.
    value = name.size() == 8 ? name.toUInt(&ok, 16) : 0;
    return ok;
}
} // namespace

TRecordingOs::TRecordingOs() = default;

Os::HWND TRecordingOs::AttachWindow(QWidget *window, TSystemEventSink *sink)
{
    return m_windows.Attach(window, sink);
}

void TRecordingOs::DetachWindow(Os::HWND window)
{
    m_windows.Detach(window);
}

Os::HKL TRecordingOs::LoadKeyboardLayoutA(const char *klid, Os::UINT flags)
{
    Calls.append({QStringLiteral("LoadKeyboardLayoutA"), {Text(klid), Decimal(flags)}});
    std::uint32_t value = 0;
    // Both failures return before ActiveLayout is touched, so the layout activated earlier stays
    // in force.
    if (!ParseLayoutName(klid, value) || UnavailableLayouts.contains(Text(klid)))
        return 0;
    if (flags & Os::KLF_ACTIVATE)
        ActiveLayout = Text(klid);
    // As the system makes them: the language in both halves.
    const Os::HKL language = value & 0xFFFF;
    // "00000409" gives language 0x0409 and the handle 0x04090409. The upper half of the name is
    // dropped, so "00010409" gets the same handle.
    return (language << 16) | language;
}

Os::HMENU TRecordingOs::GetSystemMenu(Os::HWND window, Os::BOOL revert)
{
    Calls.append({QStringLiteral("GetSystemMenu"), {Decimal(window), Decimal(revert)}});
    return m_windows.SystemMenu(window, revert);
}

Os::BOOL TRecordingOs::InsertMenuA(Os::HMENU menu, Os::UINT position, Os::UINT flags,
                                   Os::UINT_PTR idNewItem, const char *newItem)
{
    Calls.append({QStringLiteral("InsertMenuA"),
                  {Decimal(menu), Decimal(position), Decimal(flags), Decimal(idNewItem),
                   Text(newItem)}});
    return m_windows.InsertMenuItem(menu, position, flags, idNewItem, newItem);
}

Os::HWND TRecordingOs::FindWindowA(const char *className, const char *windowName)
{
    Calls.append({QStringLiteral("FindWindowA"), {Text(className), Text(windowName)}});
    // Class names compare without case; the taskbar has no title.
    const bool taskbar = className &&
                         QString::fromUtf8(className).compare(QLatin1String("Shell_TrayWnd"),
                                                              Qt::CaseInsensitive) == 0 &&
                         (!windowName || !*windowName);
    // A null and an empty title both count as no title. With HasTaskbar off, even the right class
    // name finds nothing.
    return taskbar && HasTaskbar ? TaskbarHandle : 0;
}

Os::BOOL TRecordingOs::ShowWindow(Os::HWND window, int cmdShow)
{
    Calls.append({QStringLiteral("ShowWindow"), {Decimal(window), Decimal(cmdShow)}});
    // Only the taskbar has a visibility to change; for other handles the call is recorded and
    // answered with 0.
    if (window != TaskbarHandle || !HasTaskbar)
        return 0;
    // The answer says whether the window was visible before.
    const bool wasVisible = TaskbarVisible;
    // Any command but SW_HIDE counts as showing. Hiding a visible taskbar returns 1, and hiding it
    // again returns 0.
    TaskbarVisible = cmdShow != Os::SW_HIDE;
    return wasVisible ? 1 : 0;
}

void TRecordingOs::mouse_event(Os::DWORD flags, Os::DWORD dx, Os::DWORD dy, Os::DWORD data,
                               Os::ULONG_PTR extraInfo)
{
    Calls.append({QStringLiteral("mouse_event"),
                  {Decimal(flags), Decimal(dx), Decimal(dy), Decimal(data), Decimal(extraInfo)}});
    // Events without the move flag are recorded but leave Pointer where it was.
    if (!(flags & Os::MOUSEEVENTF_MOVE))
        return;
    if (flags & Os::MOUSEEVENTF_ABSOLUTE) {
        // The product is taken in 64 bits so that a large dx cannot overflow it. On the 1024 x 768
        // screen, (32768, 49494) lands on (512, 580), and dx 65535 on 1023, the last column.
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
    case Os::SM_CXSCREEN:
        return ScreenWidth;
    case Os::SM_CYSCREEN:
        return ScreenHeight;
    default:
        return 0;
    }
}

void TRecordingOs::DefaultSystemCommand(Os::HWND window, Os::UINT cmdType)
{
    Calls.append({QStringLiteral("DefWindowProcA"),
                  {Decimal(window), Decimal(Os::WM_SYSCOMMAND), Decimal(cmdType), Decimal(0)}});
    m_windows.ApplyDefaultCommand(window, cmdType);
}

// The pointer leads into the table's own entry, so don't keep it after the window is detached; an
// unknown handle gives null.
const TSystemMenuModel *TRecordingOs::SystemMenuOf(Os::HWND window) const
{
    const TWindowTable::Entry *entry = m_windows.Find(window);
    return entry ? &entry->Menu : nullptr;
}

// The command goes to the sink as given, without checking that the window's menu has such an item.
// An unknown window or a null sink makes this a no-op.
void TRecordingOs::ChooseSystemCommand(Os::HWND window, Os::UINT cmdType)
{
    const TWindowTable::Entry *entry = m_windows.Find(window);
    if (entry && entry->Sink)
        entry->Sink->SystemCommand(cmdType);
}

void TRecordingOs::AnnounceSettingsChange()
{
    // A copy: a sink may attach or detach windows while it handles the news.
    const QList<TWindowTable::Entry> windows = m_windows.Entries();
    for (const TWindowTable::Entry &window : windows) {
        if (window.Sink)
            window.Sink->SettingsChanged();
    }
}

Os::HWND TRecordingOs::HandleOf(const QWidget *window) const
{
    return m_windows.HandleOf(window);
}
