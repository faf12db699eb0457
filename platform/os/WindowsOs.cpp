// The services on Windows for the toolkit's windows: the Win32 services
// (platform/win32/) do the work on plain window handles; this adapter hands
// them each window's handle and, through a native event filter, its messages.

#include "platform/os/OsChoice.h"
#include "platform/win32/Win32Services.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QWidget>

namespace {

class TWindowsOs final : public TOsServices, public QAbstractNativeEventFilter
{
public:
    TWindowsOs();
    ~TWindowsOs() override;
    TWindowsOs(const TWindowsOs &) = delete;
    TWindowsOs &operator=(const TWindowsOs &) = delete;

    Os::HWND AttachWindow(QWidget *window, TSystemEventSink *sink) override;
    void DetachWindow(Os::HWND window) override;
    Os::HKL LoadKeyboardLayoutA(const char *klid, Os::UINT flags) override
    {
        return m_services.LoadKeyboardLayoutA(klid, flags);
    }
    Os::HMENU GetSystemMenu(Os::HWND window, Os::BOOL revert) override
    {
        return m_services.GetSystemMenu(window, revert);
    }
    Os::BOOL InsertMenuA(Os::HMENU menu, Os::UINT position, Os::UINT flags, Os::UINT_PTR idNewItem,
                         const char *newItem) override
    {
        return m_services.InsertMenuA(menu, position, flags, idNewItem, newItem);
    }
    Os::HWND FindWindowA(const char *className, const char *windowName) override
    {
        return m_services.FindWindowA(className, windowName);
    }
    Os::BOOL ShowWindow(Os::HWND window, int cmdShow) override { return m_services.ShowWindow(window, cmdShow); }
    void mouse_event(Os::DWORD flags, Os::DWORD dx, Os::DWORD dy, Os::DWORD data,
                     Os::ULONG_PTR extraInfo) override
    {
        m_services.mouse_event(flags, dx, dy, data, extraInfo);
    }
    int GetSystemMetrics(int index) override { return m_services.GetSystemMetrics(index); }
    void DefaultSystemCommand(Os::HWND window, Os::UINT cmdType) override
    {
        m_services.DefaultSystemCommand(window, cmdType);
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    TWin32Services m_services{TaskbarGuardBesideProgram()};
};

TWindowsOs::TWindowsOs()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installNativeEventFilter(this);
}

TWindowsOs::~TWindowsOs()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeNativeEventFilter(this);
}

Os::HWND TWindowsOs::AttachWindow(QWidget *window, TSystemEventSink *sink)
{
    if (!window)
        return 0;
    const auto handle = static_cast<Os::HWND>(window->winId());
    m_services.AttachWindow(NativeHandle<HWND>(handle), sink);
    return handle;
}

void TWindowsOs::DetachWindow(Os::HWND window)
{
    m_services.DetachWindow(NativeHandle<HWND>(window));
}

bool TWindowsOs::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result)
{
    if (!message || eventType != "windows_generic_MSG")
        return false;
    LRESULT handledResult = 0;
    if (!m_services.HandleMessage(*static_cast<const MSG *>(message), &handledResult))
        return false;
    if (result)
        *result = static_cast<qintptr>(handledResult);
    return true;
}

} // namespace

std::unique_ptr<TOsServices> CreateWindowsOsServices()
{
    return std::make_unique<TWindowsOs>();
}
