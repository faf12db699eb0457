#pragma once

#include "survey/Clock.h"

// Passes readings through and keeps the last date and time read, so that the
// record's file can be named after the registration's own moment.
class TRememberingClock : public TClock
{
public:
    explicit TRememberingClock(TClock &clock)
        : m_clock(clock)
    {
    }
    TDate CurrentDate() override { return LastDate = m_clock.CurrentDate(); }
    double CurrentTime() override { return LastTime = m_clock.CurrentTime(); }
    TDate LastDate;
    double LastTime = 0.0;

private:
    TClock &m_clock;
};
