#pragma once

#include "platform/Ticks.h"
#include "survey/Clock.h"

#include <QString>
#include <QStringList>

// A clock the tests and benchmarks drive: every reading of the wall clock is
// logged ("date" or "time"); the wall clock and the ticks move only when it
// is advanced.
class TDrivenClock : public TClock, public TTicks
{
public:
    long long Ticks = 0;
    long long Milliseconds() override { return Ticks; }

    TDate Date{2026, 12, 22};
    double Time = 0.5; // noon
    QStringList Readings;

    TDate CurrentDate() override
    {
        Readings << QStringLiteral("date");
        return Date;
    }
    double CurrentTime() override
    {
        Readings << QStringLiteral("time");
        return Time;
    }
    void AdvanceSeconds(double seconds)
    {
        Time += seconds / 86400.0;
        Ticks += static_cast<long long>(seconds * 1000.0);
    }
};
