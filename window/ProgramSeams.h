#pragma once

#include "survey/FormatSettings.h"

#include <QString>

#include <functional>

class TClock;
class TOsServices;
class TRecordStore;
class TTicks;

// The places where the program meets what it runs on, and what the tests
// replace, count or reset there.

// What the program runs on: chosen once at start (or by a test).
struct TPlatform
{
    TOsServices *Os = nullptr;
    TClock *Clock = nullptr;
    std::function<TFormatSettings()> ReadSettings;
    TRecordStore *Store = nullptr; // where records are kept; null keeps none
    TTicks *Ticks = nullptr;       // times each answer for the journal; null: steady ticks
    std::function<void()> RecordReleased = {}; // told each time the results record is released
    // The About box's line on the shared results folder (what waits to be
    // delivered, or that the settings are wrong); empty: no line.
    std::function<QString()> DeliveryLine = {};
};
void UsePlatform(const TPlatform &platform);
const TPlatform &CurrentPlatform();

// Puts every piece of program-wide state back to how the program starts
// (for tests that build several windows in one process).
void ResetProgramState();
