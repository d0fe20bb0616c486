#include "processor/pitch/PitchHandOver.h"

// The result fields are relaxed atomics published by a release store of
// their generation; a reader that acquires a current generation sees no
// field of an older one, because the worker stores those only before.

namespace
{
juce::uint32 generationOf (juce::uint64 request) noexcept
{
    return (juce::uint32) (request >> 32);
}
} // namespace

void PitchHandOver::clear() noexcept
{
    resetRequest.store (0);
    completedGeneration.store (0);
    publish ({});
}

void PitchHandOver::requestReset (int fifoWriteIndex) noexcept
{
    const auto generation = generationOf (resetRequest.load()) + 1;
    resetRequest.store (((juce::uint64) generation << 32) | (juce::uint32) fifoWriteIndex);
}

std::optional<PitchHandOver::ResetRequest> PitchHandOver::getPendingReset() const noexcept
{
    const auto request = resetRequest.load();

    if (generationOf (request) == completedGeneration.load())
        return std::nullopt;

    return ResetRequest { generationOf (request), (int) (juce::uint32) request };
}

void PitchHandOver::completeReset (juce::uint32 generation) noexcept
{
    completedGeneration.store (generation);
    publish ({});
}

void PitchHandOver::publish (const PitchResult& result) noexcept
{
    pitchHz.store (result.pitchHz, std::memory_order_relaxed);
    probability.store (result.probability, std::memory_order_relaxed);
    rms.store (result.rms, std::memory_order_relaxed);
    resultGeneration.store (completedGeneration.load (std::memory_order_relaxed), std::memory_order_release);
}

float PitchHandOver::current (const std::atomic<float>& value) const noexcept
{
    if (resultGeneration.load (std::memory_order_acquire) != generationOf (resetRequest.load (std::memory_order_relaxed)))
        return 0.0f;

    return value.load (std::memory_order_relaxed);
}
