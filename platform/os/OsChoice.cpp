#include "platform/os/OsChoice.h"

#include "platform/os/RecordingOs.h"

#include <QGuiApplication>

std::unique_ptr<TOsServices> CreateOsServices()
{
    [[maybe_unused]] const QString platform = QGuiApplication::platformName();
#if defined(TORVEL_HAVE_X11)
    if (platform == QLatin1String("xcb")) {
        if (auto services = CreateX11OsServices())
            return services;
    }
#endif
#if defined(_WIN32)
    if (platform == QLatin1String("windows"))
        return CreateWindowsOsServices();
#endif
    // Offscreen, minimal, a desktop we have no services for: nothing real is
    // touched, and the calls are kept.
    return std::make_unique<TRecordingOs>();
}
