/*
 * Keeps one platform for the whole program; its pointers are null until UsePlatform copies one in,
 * and resetting the survey state leaves it alone.
 */
#include "window/ProgramSeams.h"

#include "window/TORVEL12FmUnit.h"

namespace {

TPlatform g_platform;

} // namespace

void UsePlatform(const TPlatform &platform)
{
    g_platform = platform;
}

const TPlatform &CurrentPlatform()
{
    return g_platform;
}

void ResetProgramState()
{
    Form1 = nullptr;
    Armed = false;
    SubjectCode.clear();
    SubjectName.clear();
    RecordHeader.clear();
    ScaleButtons.fill(nullptr);
    Survey = TSurveyState{};
    ResultsRecord.reset();
}
