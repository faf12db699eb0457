#pragma once

#include "survey/Clock.h"

#include <QString>
#include <QStringList>

// A clock the tests and benchmarks drive: every reading is logged ("date" or
// "time") and the time moves only when it is advanced.
class TDrivenClock : public TClock
{
public:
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
    void AdvanceSeconds(double seconds) { Time += seconds / 86400.0; }
};
