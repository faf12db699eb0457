#pragma once

#include "OsServices.h"
#include "SystemMenu.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

// Keeps every call with its arguments and answers it as a plain desktop
// would: a 1024 x 768 screen, a taskbar window, layouts that load.
class TRecordingOs : public TOsServices
{
public:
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
    const TSystemMenuModel *SystemMenuOf(Os::HWND window) const;
    // Delivers a system command as the system would when the user picks it.
    void ChooseSystemCommand(Os::HWND window, Os::UINT cmdType);
    void AnnounceSettingsChange();
    Os::HWND HandleOf(const QWidget *window) const;

    static constexpr Os::HWND TaskbarHandle = 0x7A5C;

private:
    struct Window
    {
        QWidget *Widget = nullptr;
        TSystemEventSink *Sink = nullptr;
        TSystemMenuModel Menu;
    };
    QMap<Os::HWND, Window> m_windows;
    Os::HWND m_nextHandle = 0x1000;
};
