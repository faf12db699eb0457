#pragma once

#include "survey/FormatSettings.h"

// The workstation's local wall clock, supplied by the caller so that tests drive it.
class TClock
{
public:
    virtual ~TClock() = default;
    virtual TDate CurrentDate() = 0;
    // Time of day as a fraction of a day, millisecond resolution.
    virtual double CurrentTime() = 0;
};
