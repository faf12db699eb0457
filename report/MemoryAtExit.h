#pragma once

#include <utility>
#include <vector>

// What a command of the tool still holds when it ends: ten thousand
// examinations take milliseconds to free one by one, and the system takes the
// whole memory back at once when the process ends. The tool's own entry asks
// for it (KeepMemoryAtExit(true)); elsewhere (the tests, the window) values are freed
// as usual. What is kept stays reachable from a static pointer, so a leak
// checker finds no leak in it.
void KeepMemoryAtExit(bool keep);
bool KeepsMemoryAtExit();

template <class T>
void LeaveForExit(T &value)
{
    if (!KeepsMemoryAtExit())
        return;
    static auto *kept = new std::vector<T>(); // never deleted: freed with the process
    kept->push_back(std::move(value));
}
