#pragma once

#include <vector>

// The engine's counts run several numbers at a time: on x86-64 in the widest
// vectors the processor has (AVX-512, AVX2), else in the plain ones every
// x86-64 has (SSE2). Every path gives the same numbers to the last bit; the
// tests run each one the processor has.
enum class TVectorPath
{
    Plain,
    Avx2,
    Avx512
};

// The widest path the engine may take from now on; the processor's widest
// unless a test narrows it.
void UseVectorPath(TVectorPath widest);

// The path the engine takes now: the narrower of the processor's and the
// one allowed.
TVectorPath WidestVectors();

// Every path this processor can run, narrowest first.
std::vector<TVectorPath> AvailableVectorPaths();

const char *VectorPathName(TVectorPath path);
