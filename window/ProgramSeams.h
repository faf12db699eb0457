#pragma once

#include "survey/FormatSettings.h"

#include <QString>

#include <functional>

class TClock;
class TOsServices;
class TRecordStore;

// The places where the program meets what it runs on, and what the tests
// replace, count or reset there.

// What the program runs on: chosen once at start (or by a test).
struct TPlatform
{
    TOsServices *Os = nullptr;
    TClock *Clock = nullptr;
    std::function<TFormatSettings()> ReadSettings;
    TRecordStore *Store = nullptr; // where records are kept; null keeps none
};
void UsePlatform(const TPlatform &platform);
const TPlatform &CurrentPlatform();

// How often the results record was released (at most once a window).
extern int ResultsRecordReleases;

// Puts every piece of program-wide state back to how the program starts
// (for tests that build several windows in one process).
void ResetProgramState();

// Called when the window closes after a record could not be saved: tells the
// examiner where and why, with the record's text to copy. Replaceable by tests.
extern std::function<void(const QString &folder, const QString &reason, const QString &recordText)>
    ReportUnsavedRecord;
