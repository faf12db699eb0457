// Linked beside the program's own entry (app/main.cpp, unchanged): when the
// application object is made, arms the quit after the first frame of the
// registration panel.
#include "bench/FirstFrame.h"

#include <QCoreApplication>
#include <QString>

namespace {

void ArmFirstFrameQuit()
{
    QuitAfterFirstFrame(QStringLiteral("PaPassword"));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(ArmFirstFrameQuit)
