#pragma once

// A time of day as the program keeps it: a fraction of a day.
inline double At(int hours, int minutes, int seconds, double milliseconds = 0)
{
    return (((hours * 60 + minutes) * 60 + seconds) * 1000.0 + milliseconds) / 86'400'000.0;
}
