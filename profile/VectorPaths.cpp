/*
 * Picks how wide a vector path the engine takes: the processor's own limit, found once, capped by
 * a process-wide limit that callers may change at run time. Builds without the GCC-style x86-64
 * check get the plain path.
 */
#include "profile/VectorPaths.h"

#include <algorithm>
#include <atomic>

namespace {

TVectorPath ProcessorsWidest()
{
#if defined(__GNUC__) && defined(__x86_64__)
    // AVX-512 needs both the F and the BW sets; a processor with F alone falls back to AVX2 or
    // plain.
    static const TVectorPath widest = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")
                                          ? TVectorPath::Avx512
                                          : (__builtin_cpu_supports("avx2") ? TVectorPath::Avx2 : TVectorPath::Plain);
    return widest;
#else
    return TVectorPath::Plain;
#endif
}

std::atomic<TVectorPath> g_allowed{TVectorPath::Avx512};

} // namespace

void UseVectorPath(TVectorPath widest)
{
    g_allowed.store(widest, std::memory_order_relaxed);
}

TVectorPath WidestVectors()
{
    // Relies on the enum being declared narrowest first.
    return std::min(ProcessorsWidest(), g_allowed.load(std::memory_order_relaxed));
}

std::vector<TVectorPath> AvailableVectorPaths()
{
    std::vector<TVectorPath> paths;
    for (const TVectorPath path : {TVectorPath::Plain, TVectorPath::Avx2, TVectorPath::Avx512}) {
        // Asks the processor alone, so a narrowed limit does not shorten the list.
        if (path <= ProcessorsWidest())
            paths.push_back(path);
    }
    return paths;
}

const char *VectorPathName(TVectorPath path)
{
    switch (path) {
    case TVectorPath::Avx512:
        return "AVX-512";
    case TVectorPath::Avx2:
        return "AVX2";
    case TVectorPath::Plain:
        break;
    }
    return "SSE2";
}
