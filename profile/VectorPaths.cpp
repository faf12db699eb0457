#include "profile/VectorPaths.h"

#include <atomic>

namespace {

std::atomic<bool> g_plainOnly{false};

bool HaveWideVectors()
{
#if defined(__GNUC__) && defined(__x86_64__)
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
#else
    return false;
#endif
}

} // namespace

void UseVectorPath(TVectorPath path)
{
    g_plainOnly.store(path == TVectorPath::Plain, std::memory_order_relaxed);
}

bool WideVectors()
{
    return !g_plainOnly.load(std::memory_order_relaxed) && HaveWideVectors();
}
