#pragma once

#include <QtGlobal>

#include <functional>

namespace velmora {

// Runs work(i, worker) for i in [0, count) on up to threads threads at once (<= 0: one per core),
// this one among them; worker (0 <= worker < threads) tells the threads apart, so that each may
// keep what it reuses. Returns once all have run. A thread that cannot be started leaves its
// share to the others. work must not throw.
void inParallel(qsizetype count, int threads,
                const std::function<void(qsizetype i, int worker)> &work);

// As inParallel(), for work that may run out of memory: a std::bad_alloc from any run is thrown
// again once all have run (the others still run).
void inParallelOrThrow(qsizetype count, int threads, const std::function<void(qsizetype i)> &work);

// The number of threads inParallel() runs on for threads (<= 0: one per core).
int parallelThreads(int threads);

} // namespace velmora
