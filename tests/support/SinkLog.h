#pragma once

#include "platform/os/OsServices.h"

#include <QVector>

// A window's sink that notes what the system told it.
class TSinkLog : public TSystemEventSink
{
public:
    void SystemCommand(Os::UINT cmdType) override { Commands.append(cmdType); }
    void SettingsChanged() override { ++SettingsChanges; }
    QVector<Os::UINT> Commands;
    int SettingsChanges = 0;
};
