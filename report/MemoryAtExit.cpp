/*
 * Keeps one process-wide flag, off by default, that LeaveForExit reads.
 */
#include "report/MemoryAtExit.h"

namespace {

bool g_KeepMemory = false;

} // namespace

void KeepMemoryAtExit(bool keep)
{
    g_KeepMemory = keep;
}

bool KeepsMemoryAtExit()
{
    return g_KeepMemory;
}
