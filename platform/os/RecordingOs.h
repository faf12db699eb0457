#pragma once

#include "platform/os/OsServices.h"
#include "platform/os/SystemMenu.h"
#include "platform/os/WindowTable.h"

#include <QPoint>
#include <QString>
#include <QStringList>
#include <QVector>

// Keeps every call with its arguments and answers it as a plain desktop
// would: a 1024 x 768 screen, a taskbar window, layouts that load.
//
// Every service call is kept, in order; AttachWindow, DetachWindow and the
// test controls below are not. Arguments are texts: every integer (handles and
// flags included) in plain decimal, strings as given (UTF-8), and a null string
// as NullArg. For example:
//   LoadKeyboardLayoutA {"00000409", "1"}
//   GetSystemMenu       {"4096", "0"}
//   InsertMenuA         {"1052672", "65535", "2048", "1025", ""}
//   FindWindowA         {"Shell_TrayWnd", "(null)"}
//   ShowWindow          {"31324", "0"}
//   mouse_event         {"32769", "32768", "49494", "0", "0"}
//   GetSystemMetrics    {"0"}
//   DefWindowProcA      {"4096", "274", "61536", "0"}  (DefaultSystemCommand:
//                        the window, WM_SYSCOMMAND, the command, 0)
class TRecordingOs : public TOsServices
{
public:
    static constexpr const char *NullArg = "(null)";

    struct Call
    {
        QString Name;        // "LoadKeyboardLayoutA", "mouse_event", ...
        QStringList Args;    // arguments as texts, in order
        bool operator==(const Call &other) const = default;
    };

    TRecordingOs();

    Os::HWND AttachWindow(QWidget *window, TSystemEventSink *sink) override;
    void DetachWindow(Os::HWND window) override;
    Os::HKL LoadKeyboardLayoutA(const char *klid, Os::UINT flags) override;
    Os::HMENU GetSystemMenu(Os::HWND window, Os::BOOL revert) override;
    Os::BOOL InsertMenuA(Os::HMENU menu, Os::UINT position, Os::UINT flags, Os::UINT_PTR idNewItem,
                         const char *newItem) override;
    Os::HWND FindWindowA(const char *className, const char *windowName) override;
    Os::BOOL ShowWindow(Os::HWND window, int cmdShow) override;
    void mouse_event(Os::DWORD flags, Os::DWORD dx, Os::DWORD dy, Os::DWORD data,
                     Os::ULONG_PTR extraInfo) override;
    int GetSystemMetrics(int index) override;
    void DefaultSystemCommand(Os::HWND window, Os::UINT cmdType) override;

    // Test controls.
    QVector<Call> Calls;
    int ScreenWidth = 1024;
    int ScreenHeight = 768;
    bool HasTaskbar = true;
    bool TaskbarVisible = true;
    QString ActiveLayout;             // last layout activated
    QStringList UnavailableLayouts;   // these fail to load (result 0, nothing changes)
    // Where the pointer is after the mouse_event calls, in screen pixels: an
    // absolute move lands on (dx * ScreenWidth / 65536, dy * ScreenHeight / 65536).
    QPoint Pointer;
    const TSystemMenuModel *SystemMenuOf(Os::HWND window) const;
    // Delivers a system command as the system would when the user picks it.
    void ChooseSystemCommand(Os::HWND window, Os::UINT cmdType);
    void AnnounceSettingsChange();
    Os::HWND HandleOf(const QWidget *window) const;

    static constexpr Os::HWND TaskbarHandle = 0x7A5C;
    // GetSystemMenu's handle for a window is the window's handle plus this.
    static constexpr Os::HMENU MenuHandleOffset = TWindowTable::MenuHandleOffset;

private:
    TWindowTable m_windows;
};
