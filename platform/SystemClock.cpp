/*
 * Reads the system clock afresh on each call, splits that reading into local calendar fields and
 * milliseconds, and derives from them either the date or the time as a fraction of a day.
 */
#include "platform/SystemClock.h"

#include <chrono>
#include <ctime>

namespace {

struct TLocalNow
{
    std::tm Fields{};
    long long Milliseconds = 0; // within the second
};

TLocalNow ReadLocalNow()
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    // Rounding down keeps the remainder between 0 and 999 ms.
    const auto seconds = floor<std::chrono::seconds>(now);
    const std::time_t stamp = system_clock::to_time_t(seconds);

    TLocalNow local;
    local.Milliseconds = duration_cast<milliseconds>(now - seconds).count();
#if defined(_WIN32)
    localtime_s(&local.Fields, &stamp);
#else
    localtime_r(&stamp, &local.Fields);
#endif
    return local;
}

} // namespace

TDate TSystemClock::CurrentDate()
{
    const TLocalNow now = ReadLocalNow();
    // tm_year counts from 1900 and tm_mon from 0.
    return TDate{now.Fields.tm_year + 1900, now.Fields.tm_mon + 1, now.Fields.tm_mday};
}

double TSystemClock::CurrentTime()
{
    const TLocalNow now = ReadLocalNow();
    // A leap second (tm_sec 60) is held at the last second of the day.
    const int second = now.Fields.tm_sec > 59 ? 59 : now.Fields.tm_sec;
    // 18:00:00.000 gives 64800000, so 0.75; the largest value, 86399999, stays below 1.
    const long long msOfDay =
        ((now.Fields.tm_hour * 60LL + now.Fields.tm_min) * 60LL + second) * 1000LL + now.Milliseconds;
    return static_cast<double>(msOfDay) / 86400000.0;
}
