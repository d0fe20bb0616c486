#include "processor/pitch/PitchAnalysisWorker.h"

#include <cmath>

// The audio thread is the FIFO's producer and the worker its consumer. A reset
// request is handed over as the FIFO's write position at the time of the
// request: the worker discards up to it, which keeps the FIFO single-producer
// single-consumer. The request is stored before the samples that follow it
// are pushed, and the worker takes its count of ready samples before it looks
// for a request, both sequentially consistent: a worker that sees samples
// pushed after a request also sees the request, so it never analyses them
// with the old state nor moves its read index backwards.

PitchAnalysisWorker::PitchAnalysisWorker()
    : juce::Thread ("TavrinOravel Pitch Analysis")
{
}

PitchAnalysisWorker::~PitchAnalysisWorker()
{
    stopWorker();
}

void PitchAnalysisWorker::stopWorker()
{
    signalThreadShouldExit();
    dataReady.signal();
    stopThread (-1);
}

void PitchAnalysisWorker::restart (double analysisRate, int reserveSamples)
{
    stopWorker();

    analysisConfig.analysisRate = analysisRate;
    analysisConfig.reserveSamples = reserveSamples;
    detector = std::make_unique<PitchDetector> (analysisConfig);

    fifo.setCapacity (juce::jmax (4096, (int) std::ceil (analysisRate * 0.5)));
    chunkSize = juce::jmax (1, 4 * reserveSamples);
    resetReadIndex.store (noResetPending);
    clearLatestResult();

    startThread (juce::Thread::Priority::normal);
}

void PitchAnalysisWorker::clearLatestResult() noexcept
{
    latestPitchHz.store (0.0f, std::memory_order_relaxed);
    latestProbability.store (0.0f, std::memory_order_relaxed);
    latestRms.store (0.0f, std::memory_order_relaxed);
}

int PitchAnalysisWorker::push (const float* samples, int count) noexcept
{
    const auto taken = fifo.push (samples, count);

    if (taken > 0)
        dataReady.signal();

    return taken;
}

void PitchAnalysisWorker::requestReset() noexcept
{
    resetReadIndex.store (fifo.getWritePosition());
    clearLatestResult();
}

bool PitchAnalysisWorker::waitUntilConsumed (int timeoutMs) const
{
    const auto start = juce::Time::getMillisecondCounter();

    for (;;)
    {
        if (resetReadIndex.load() == noResetPending && fifo.getNumReady() == 0)
            return true;

        const auto elapsed = (int) (juce::Time::getMillisecondCounter() - start);
        if (elapsed >= timeoutMs)
            return false;

        samplesConsumed.wait (juce::jmin (10, timeoutMs - elapsed));
    }
}

void PitchAnalysisWorker::run()
{
    while (! threadShouldExit())
    {
        dataReady.wait (10.0);
        consumeReadySamples();
    }
}

void PitchAnalysisWorker::consumeReadySamples()
{
    while (! threadShouldExit())
    {
        const auto ready = fifo.getNumReady();
        auto resetIndex = resetReadIndex.load();

        if (resetIndex != noResetPending)
        {
            detector->reset();
            clearLatestResult();
            fifo.discardUpTo (resetIndex);
            // Cleared only now, so a waiter never sees the request done before
            // the reset is; a newer request stays pending for the next turn.
            resetReadIndex.compare_exchange_strong (resetIndex, noResetPending);
            samplesConsumed.signal();
            continue;
        }

        if (ready == 0)
            return;

        // Only what was ready before the look for a request, never more. The
        // result is published before the samples are released, so a waiter
        // that sees them consumed sees their result.
        fifo.consume (juce::jmin (ready, chunkSize), [this] (const float* first, int firstCount, const float* second, int secondCount)
        {
            detector->process (first, firstCount);
            detector->process (second, secondCount);

            // A reset asked for meanwhile makes this result stale.
            if (resetReadIndex.load() == noResetPending)
            {
                const auto& result = detector->getResult();
                latestPitchHz.store (result.pitchHz, std::memory_order_relaxed);
                latestProbability.store (result.probability, std::memory_order_relaxed);
                latestRms.store (result.rms, std::memory_order_relaxed);
            }
        });

        samplesConsumed.signal();
    }
}
