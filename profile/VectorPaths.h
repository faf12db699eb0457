#pragma once

// The engine's counts run several numbers at a time: on x86-64 the widest
// vectors the processor has (AVX2), else the plain ones every x86-64 has
// (SSE2). Both give the same numbers to the last bit; the tests run each.
enum class TVectorPath
{
    Widest, // the default
    Plain
};

void UseVectorPath(TVectorPath path);

// Whether the wide path runs now: AVX2 present and not turned off.
bool WideVectors();
