#include "PitchAnalysisWorker.h"

#include <cmath>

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

    fifoCapacity = juce::jmax (4096, (int) std::ceil (analysisRate * 0.5));
    fifoBuffer.assign ((size_t) fifoCapacity, 0.0f);
    fifoReadIndex.store (0);
    fifoWriteIndex.store (0);
    chunkSize = juce::jmax (1, 4 * reserveSamples);
    resetRequested.store (false);
    clearLatestResult();

    startThread (juce::Thread::Priority::normal);
}

void PitchAnalysisWorker::clearLatestResult() noexcept
{
    latestPitchHz.store (0.0f, std::memory_order_relaxed);
    latestProbability.store (0.0f, std::memory_order_relaxed);
    latestRms.store (0.0f, std::memory_order_relaxed);
}

void PitchAnalysisWorker::push (const float* samples, int count) noexcept
{
    if (fifoCapacity <= 0 || count <= 0)
        return;

    // Producer side of the SPSC ring: read the consumer's index, copy, then
    // publish the new write index so the samples are visible before it.
    const auto readIndex = fifoReadIndex.load (std::memory_order_acquire);
    auto writeIndex = fifoWriteIndex.load (std::memory_order_relaxed);
    const auto ready = (writeIndex - readIndex + fifoCapacity) % fifoCapacity;
    const auto toWrite = juce::jmin (count, fifoCapacity - ready - 1);

    if (toWrite <= 0)
        return;

    for (int i = 0; i < toWrite; ++i)
    {
        fifoBuffer[(size_t) writeIndex] = samples[i];
        writeIndex = writeIndex + 1 == fifoCapacity ? 0 : writeIndex + 1;
    }

    fifoWriteIndex.exchange (writeIndex, std::memory_order_acq_rel);
    dataReady.signal();
}

void PitchAnalysisWorker::requestReset() noexcept
{
    resetRequested.store (true, std::memory_order_release);
    clearLatestResult();
}

void PitchAnalysisWorker::run()
{
    while (! threadShouldExit())
    {
        dataReady.wait (10.0);

        if (resetRequested.exchange (false, std::memory_order_acq_rel))
        {
            // Only the consumer moves the read index: dropping the ready
            // samples keeps the ring single-producer single-consumer.
            fifoReadIndex.store (fifoWriteIndex.load (std::memory_order_acquire), std::memory_order_release);
            clearLatestResult();
        }

        consumeReadySamples();
    }
}

void PitchAnalysisWorker::consumeReadySamples()
{
    // Until the analysis exists, the ready samples are simply taken.
    const auto writeIndex = fifoWriteIndex.load (std::memory_order_acquire);
    fifoReadIndex.store (writeIndex, std::memory_order_release);
}
