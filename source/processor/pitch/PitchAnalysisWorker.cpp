#include "processor/pitch/PitchAnalysisWorker.h"

#include <cmath>

// The FIFO follows juce::AbstractFifo's rules (one slot stays free). Only the
// audio thread moves the write index and only the worker moves the read
// index; each side publishes its index after touching the samples and reads
// the other's before, so the samples between them belong to one side at a
// time. A reset request is handed over as the write index at the time of the
// request: the worker consumes up to it, which keeps both indices single-writer.
// The index hand-over and the reset request use sequentially consistent
// operations: a worker that sees samples pushed after a request also sees the
// request, so it never analyses them with the old state nor moves its read
// index backwards.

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

    fifoCapacity = juce::jmax (4096, (int) std::ceil (analysisRate * 0.5));
    fifoBuffer.assign ((size_t) fifoCapacity, 0.0f);
    fifoReadIndex.store (0);
    fifoWriteIndex.store (0);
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
    if (fifoCapacity <= 0 || count <= 0)
        return 0;

    const auto readIndex = fifoReadIndex.load (std::memory_order_acquire);
    auto writeIndex = fifoWriteIndex.load (std::memory_order_relaxed);
    const auto ready = (writeIndex - readIndex + fifoCapacity) % fifoCapacity;
    const auto toWrite = juce::jmin (count, fifoCapacity - ready - 1);

    if (toWrite <= 0)
        return 0;

    const auto firstPart = juce::jmin (toWrite, fifoCapacity - writeIndex);
    std::copy_n (samples, firstPart, fifoBuffer.begin() + writeIndex);
    std::copy_n (samples + firstPart, toWrite - firstPart, fifoBuffer.begin());
    writeIndex = (writeIndex + toWrite) % fifoCapacity;

    fifoWriteIndex.exchange (writeIndex);
    dataReady.signal();
    return toWrite;
}

void PitchAnalysisWorker::requestReset() noexcept
{
    resetReadIndex.store (fifoWriteIndex.load (std::memory_order_relaxed));
    clearLatestResult();
}

bool PitchAnalysisWorker::waitUntilConsumed (int timeoutMs) const
{
    const auto start = juce::Time::getMillisecondCounter();

    for (;;)
    {
        if (resetReadIndex.load() == noResetPending
            && fifoReadIndex.load (std::memory_order_acquire) == fifoWriteIndex.load (std::memory_order_acquire))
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
        const auto writeIndex = fifoWriteIndex.load();
        auto resetIndex = resetReadIndex.load();

        if (resetIndex != noResetPending)
        {
            detector->reset();
            clearLatestResult();
            fifoReadIndex.store (resetIndex, std::memory_order_release);
            // Cleared only now, so a waiter never sees the request done before
            // the reset is; a newer request stays pending for the next turn.
            resetReadIndex.compare_exchange_strong (resetIndex, noResetPending);
            samplesConsumed.signal();
            continue;
        }

        const auto readIndex = fifoReadIndex.load (std::memory_order_relaxed);
        const auto ready = (writeIndex - readIndex + fifoCapacity) % fifoCapacity;

        if (ready == 0)
            return;

        const auto taken = juce::jmin (ready, chunkSize);
        const auto firstPart = juce::jmin (taken, fifoCapacity - readIndex);
        detector->process (fifoBuffer.data() + readIndex, firstPart);
        detector->process (fifoBuffer.data(), taken - firstPart);

        // A reset asked for meanwhile makes this result stale.
        if (resetReadIndex.load() == noResetPending)
        {
            const auto& result = detector->getResult();
            latestPitchHz.store (result.pitchHz, std::memory_order_relaxed);
            latestProbability.store (result.probability, std::memory_order_relaxed);
            latestRms.store (result.rms, std::memory_order_relaxed);
        }

        fifoReadIndex.store ((readIndex + taken) % fifoCapacity, std::memory_order_release);
        samplesConsumed.signal();
    }
}
