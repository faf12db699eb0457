#pragma once

#include <cstddef>
#include <functional>

// The examiner's tool's per-file work (reading, scoring, formatting rows)
// over several threads, its results taken in the files' order.

// How many threads that work runs on: TORVEL12_REPORT_THREADS when it holds a
// number from 1 up (the tests compare 1 with 4), else the cores this process
// may run on.
int ReportThreads();

// Cuts [0, count) into batches of `batch` consecutive indices, calls
// make(first, last) for each on `threads` threads, and take(first, last) on
// the calling thread for each batch in order, once it is made. Batches are
// made at most a few a thread ahead of the one taken, so that what a batch
// holds (rows of a file being written) need not be held all at once. With
// one thread, or one batch, everything runs on the calling thread.
void OrderedBatches(std::size_t count, int threads, std::size_t batch,
                    const std::function<void(std::size_t first, std::size_t last)> &make,
                    const std::function<void(std::size_t first, std::size_t last)> &take);
