#include "platform/os/OsChoice.h"

#include "platform/os/DesktopOs.h"
#include "platform/os/DisplayChoice.h"
#if defined(TORVEL_HAVE_X11)
#include "platform/x11/DockSearch.h"
#endif

#include <QGuiApplication>

std::unique_ptr<TOsServices> CreateOsServices()
{
    const QString platform = QGuiApplication::platformName();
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
    // Wayland, VNC, offscreen, a desktop we have no services for: the
    // program's own system menu, and nothing real touched.
    return CreateDesktopOsServices(platform);
}

void PrepareOsServices()
{
#if defined(TORVEL_HAVE_X11)
    // Only where the X server has answered: the program's X11 services come.
    StartDockSearch(ProbedDisplayName());
#endif
}
