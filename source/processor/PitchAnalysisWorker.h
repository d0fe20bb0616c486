#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <vector>

/** Background thread that receives the decimated mono input from the audio
    thread through a lock-free single-producer single-consumer FIFO and keeps
    the latest analysis result in relaxed atomics for the audio thread. */
class PitchAnalysisWorker final : public juce::Thread
{
public:
    PitchAnalysisWorker();
    ~PitchAnalysisWorker() override;

    /** Stops the thread (without a time limit), configures it for samples at
        analysisRate, replaces the FIFO and starts the thread again. Called from
        prepareToPlay. */
    void restart (double analysisRate, int reserveSamples);

    /** Audio thread: hands over as many samples as the FIFO has room for; the
        rest are dropped. Never blocks except for the brief wake-up signal. */
    void push (const float* samples, int count) noexcept;

    /** Audio thread: asks the worker to clear its analysis state. */
    void requestReset() noexcept;

    float getLatestPitchHz() const noexcept     { return latestPitchHz.load (std::memory_order_relaxed); }
    float getLatestProbability() const noexcept { return latestProbability.load (std::memory_order_relaxed); }
    float getLatestRms() const noexcept         { return latestRms.load (std::memory_order_relaxed); }

    int getFifoCapacity() const noexcept { return fifoCapacity; }
    int getChunkSize() const noexcept    { return chunkSize; }

private:
    void run() override;
    void stopWorker();
    void consumeReadySamples();
    void clearLatestResult() noexcept;

    std::vector<float> fifoBuffer;
    int fifoCapacity = 0;
    std::atomic<int> fifoReadIndex { 0 }, fifoWriteIndex { 0 };
    int chunkSize = 1;

    juce::WaitableEvent dataReady;
    std::atomic<bool> resetRequested { false };
    std::atomic<float> latestPitchHz { 0.0f }, latestProbability { 0.0f }, latestRms { 0.0f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PitchAnalysisWorker)
};
