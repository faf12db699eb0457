#pragma once

#include "survey/Clock.h"

// The workstation's local wall clock.
class TSystemClock : public TClock
{
public:
    TDate CurrentDate() override;
    double CurrentTime() override;
};
