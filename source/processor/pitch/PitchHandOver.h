#pragma once

#include "processor/pitch/PitchDetector.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <optional>

/** What passes between the audio thread and the pitch-analysis worker besides
    the samples: reset requests one way, the latest result the other. Every
    reset request starts a new generation; the worker tags each result with
    the generation of the reset it last carried out, and a result of an older
    generation reads as 0. So however late the worker stores a result of the
    material before a reset, the audio thread never sees it. Lock-free, for
    one audio thread and one worker. */
class PitchHandOver
{
public:
    struct ResetRequest
    {
        juce::uint32 generation;
        int fifoReadIndex; // where the samples pushed after the request begin
    };

    /** With no thread running: back to generation 0 with a result of 0. */
    void clear() noexcept;

    /** Audio thread: asks for a reset of the analysis; the samples from
        fifoWriteIndex on belong to the new generation. The result reads 0
        from now until the worker publishes one of this generation. */
    void requestReset (int fifoWriteIndex) noexcept;

    /** Audio thread: the latest result of the current generation, else 0. */
    float getPitchHz() const noexcept      { return current (pitchHz); }
    float getProbability() const noexcept  { return current (probability); }
    float getRms() const noexcept          { return current (rms); }

    /** Worker: the newest request it has not carried out yet, if any. */
    std::optional<ResetRequest> getPendingReset() const noexcept;

    /** Worker: the reset of that generation is done; its result is 0 until
        the next publish. */
    void completeReset (juce::uint32 generation) noexcept;

    /** Worker: stores a result of the generation it last reset to. */
    void publish (const PitchResult&) noexcept;

    bool isResetPending() const noexcept { return getPendingReset().has_value(); }

private:
    float current (const std::atomic<float>& value) const noexcept;

    // The generation and the FIFO index of the newest request in one word,
    // so the worker never pairs one request's index with another's generation.
    std::atomic<juce::uint64> resetRequest { 0 };
    std::atomic<juce::uint32> completedGeneration { 0 };

    std::atomic<float> pitchHz { 0.0f }, probability { 0.0f }, rms { 0.0f };
    std::atomic<juce::uint32> resultGeneration { 0 };
};
