#include "processor/pitch/PitchAnalysisWorker.h"

#include <cmath>

#if defined (__has_feature)
 #if __has_feature (realtime_sanitizer)
  #include <sanitizer/rtsan_interface.h>
  #define ORAVEL_REALTIME_SANITIZER 1
 #endif
#endif

// The audio thread is the FIFO's producer and the worker its consumer. A reset
// request carries the FIFO's write position at the time of the request: the
// worker discards up to it, which keeps the FIFO single-producer
// single-consumer. The request is stored before the samples that follow it
// are pushed, and the worker takes its count of ready samples before it looks
// for a request, both sequentially consistent: a worker that sees samples
// pushed after a request also sees the request, so it never analyses them
// with the old state nor moves its read index backwards. Results are tagged
// with the generation of the last reset (see PitchHandOver), so one of the
// material before a request is never read after it.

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
    handOver.clear();

    startThread (juce::Thread::Priority::normal);
}

int PitchAnalysisWorker::push (const float* samples, int count) noexcept
{
    const auto taken = fifo.push (samples, count);

    if (taken > 0)
    {
       #if ORAVEL_REALTIME_SANITIZER
        // The one lock the audio thread may take: the event's, briefly, to wake the worker.
        const __rtsan::ScopedDisabler wakingTheWorker;
       #endif
        dataReady.signal();
    }

    return taken;
}

void PitchAnalysisWorker::requestReset() noexcept
{
    handOver.requestReset (fifo.getWritePosition());
}

bool PitchAnalysisWorker::waitUntilConsumed (int timeoutMs) const
{
    const auto start = juce::Time::getMillisecondCounter();

    for (;;)
    {
        if (! handOver.isResetPending() && fifo.getNumReady() == 0)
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

        if (const auto request = handOver.getPendingReset())
        {
            detector->reset();
            fifo.discardUpTo (request->fifoReadIndex);
            // Done only now, so a waiter never sees the request carried out
            // before the reset is; a newer request stays pending for the next turn.
            handOver.completeReset (request->generation);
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
            handOver.publish (detector->getResult());
        });

        samplesConsumed.signal();
    }
}
