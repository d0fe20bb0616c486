#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The end of the signal path: the dry/wet blend by the mix, the output gain
    and the bypass. A setting that holds still is applied as a constant, so the
    output is exactly the plain blend times the gain. A mix or a gain that
    differs from the previous block's moves linearly across the block from the
    old value to the new, and a switch of the bypass crossfades over one block
    between the processed and the untouched signal: no setting steps at a block
    boundary. */
class OutputBlend
{
public:
    struct Settings
    {
        float mix = 0.0f;  // share of the wet signal, 0 to 1
        float gain = 1.0f; // linear output gain
        bool bypassed = false;
    };

    OutputBlend() = default;

    /** Forgets the settings of the previous block: the next block starts at
        its own settings, with nothing to move from. */
    void reset() noexcept;

    /** Takes the settings of a block of numSamples, before it is processed. */
    void startBlock (Settings settings, int numSamples) noexcept;

    /** Bypassed in this block and in the previous one: the input passes as it is. */
    bool passesInputUntouched() const noexcept { return from.bypassed && to.bypassed; }

    /** Whether any of the wet signal reaches this block's output. */
    bool needsWet() const noexcept { return from.mix > 0.0f || to.mix > 0.0f; }

    /** Blends samples [offset, offset + wet's length) of the block in place:
        wet holds the processed signal and receives the output, dry the input
        of the same samples. */
    void blend (juce::AudioBuffer<float>& wet, const juce::AudioBuffer<float>& dry, int offset) const noexcept;

    /** For a block that needs no wet signal: the input, in place, becomes the output. */
    void applyWithoutWet (juce::AudioBuffer<float>& buffer) const noexcept;

private:
    Settings from, to;
    bool moving = false;
    float mixStep = 0.0f, gainStep = 0.0f, bypassStep = 0.0f; // per sample
    bool hasPrevious = false;

    JUCE_DECLARE_NON_COPYABLE (OutputBlend)
};
