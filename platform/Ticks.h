#pragma once

#include <chrono>

// Milliseconds that only go forward, for measuring intervals: a change of the
// wall clock (by hand, by time service, for summer time) does not move them.
class TTicks
{
public:
    virtual ~TTicks() = default;
    virtual long long Milliseconds() = 0;
};

class TSteadyTicks : public TTicks
{
public:
    long long Milliseconds() override
    {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }
};
