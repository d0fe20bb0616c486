#pragma once

#include "processor/dsp/SpscRing.h"
#include "processor/pitch/PitchHandOver.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

/** Background thread "TavrinOravel Pitch Analysis": receives the decimated
    mono input from the audio thread through a lock-free single-producer
    single-consumer FIFO, runs the pitch detector on it and keeps the latest
    result in relaxed atomics for the audio thread. */
class PitchAnalysisWorker final : public juce::Thread
{
public:
    PitchAnalysisWorker();
    ~PitchAnalysisWorker() override;

    /** Stops the thread (without a time limit), configures it for samples at
        analysisRate with a new detector and FIFO, and starts it again. Called
        from prepareToPlay. */
    void restart (double analysisRate, int reserveSamples);

    /** Audio thread: hands over as many samples as the FIFO has room for and
        drops the rest; returns how many were taken. Never blocks except for
        the brief wake-up signal. */
    int push (const float* samples, int count) noexcept;

    /** Audio thread: the samples pushed so far are dropped and the detector
        starts again from its initial state; samples pushed after this call
        are analysed. The latest result reads 0 at once. */
    void requestReset() noexcept;

    /** Waits until the worker has analysed (or, after a reset request,
        dropped) every sample pushed so far, for at most timeoutMs. Returns
        false on a time-out, e.g. when the thread is not running. For callers
        that may wait, such as an offline render; never call it in real time. */
    bool waitUntilConsumed (int timeoutMs) const;

    float getLatestPitchHz() const noexcept     { return handOver.getPitchHz(); }
    float getLatestProbability() const noexcept { return handOver.getProbability(); }
    float getLatestRms() const noexcept         { return handOver.getRms(); }

    int getFifoCapacity() const noexcept { return fifo.getCapacity(); }
    int getChunkSize() const noexcept    { return chunkSize; }

    /** The current detector; read it only while the worker is idle (after
        waitUntilConsumed), as the worker thread owns it otherwise. */
    const PitchDetector* getDetector() const noexcept { return detector.get(); }

private:
    void run() override;
    void stopWorker();
    void consumeReadySamples();

    PitchAnalysisSettings analysisConfig;
    std::unique_ptr<PitchDetector> detector;

    SpscRing fifo;
    int chunkSize = 1;

    juce::WaitableEvent dataReady, samplesConsumed;
    PitchHandOver handOver;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PitchAnalysisWorker)
};
