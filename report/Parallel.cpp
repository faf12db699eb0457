/*
 * Spreads indexed work over threads while handing its results on in order. OrderedBatches has its
 * workers claim batches from a shared counter and run `make`, while the calling thread waits for
 * each batch in turn and runs `take`. One mutex guards `next`, `taken` and `made`, and one
 * condition variable announces changes to them in both directions.
 */
#include "report/Parallel.h"

#include <QThread>
#include <QtGlobal>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

int ReportThreads()
{
    bool given = false;
    const int threads = qEnvironmentVariableIntValue("TORVEL12_REPORT_THREADS", &given);
    if (given && threads >= 1)
        return threads;
    // The cores of this process's affinity (taskset), not of the machine.
    return std::max(1, QThread::idealThreadCount());
}

void OrderedBatches(std::size_t count, int threads, std::size_t batch,
                    const std::function<void(std::size_t, std::size_t)> &make,
                    const std::function<void(std::size_t, std::size_t)> &take)
{
    batch = std::max<std::size_t>(batch, 1);
    // Rounded up, so the last batch may be short: 10 indices in batches of 4 give 3, namely [0,
    // 4), [4, 8) and [8, 10). A count of 0 gives no batches and no calls.
    const std::size_t batches = (count + batch - 1) / batch;
    const auto first = [batch](std::size_t b) { return b * batch; };
    const auto last = [batch, count](std::size_t b) { return std::min(count, (b + 1) * batch); };
    const std::size_t workers = std::min<std::size_t>(static_cast<std::size_t>(std::max(threads, 1)), batches);
    if (workers <= 1) {
        for (std::size_t b = 0; b < batches; ++b) {
            make(first(b), last(b));
            take(first(b), last(b));
        }
        return;
    }
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<bool> made(batches, false);
    std::size_t next = 0;  // the next batch to make
    std::size_t taken = 0; // batches taken so far
    const std::size_t ahead = workers * 4;
    const auto work = [&] {
        for (;;) {
            std::size_t b = 0;
            {
                std::unique_lock lock(mutex);
                // A worker waits when it is `ahead` batches past those taken: with 4 workers and
                // none taken, batches 0 to 15 may be claimed and 16 waits. When no batch is left
                // to claim, the wait ends too, so that the worker can return.
                changed.wait(lock, [&] { return next >= batches || next < taken + ahead; });
                if (next >= batches)
                    return;
                b = next++;
            }
            // Made outside the lock, so `make` runs on several threads at once and must not share
            // unguarded state between batches.
            make(first(b), last(b));
            {
                const std::lock_guard lock(mutex);
                // Set under the mutex also because vector<bool> packs its flags, so writes to
                // neighbouring batches touch the same memory.
                made[b] = true;
            }
            // Workers and the calling thread wait on the same condition for different things, so
            // waking just one could wake the wrong one.
            changed.notify_all();
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(workers);
    for (std::size_t t = 0; t < workers; ++t) {
        // A system short of threads gives fewer workers, not an end to the
        // program: those made do all the batches, or none at all and this
        // thread does them.
        try {
            pool.emplace_back(work);
        } catch (const std::system_error &) {
            break;
        }
    }
    if (pool.empty()) {
        for (std::size_t b = 0; b < batches; ++b) {
            make(first(b), last(b));
            take(first(b), last(b));
        }
        return;
    }
    for (std::size_t b = 0; b < batches; ++b) {
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return made[b]; });
        }
        take(first(b), last(b));
        {
            const std::lock_guard lock(mutex);
            // Counted only after `take` has returned, so a batch still being taken keeps its place
            // in the window.
            taken = b + 1;
        }
        changed.notify_all();
    }
    for (std::thread &thread : pool)
        thread.join();
}
