#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

/** Triangular (TPDF) dither for samples about to be rounded to integers of a
    given width: the sum of two uniform noises of one step each, which makes
    the rounding error independent of the signal. The noise sequence starts
    from the same seed on every reset, so renders repeat byte for byte. */
class TpdfDither
{
public:
    explicit TpdfDither (int bitsPerSample);

    void reset() noexcept;
    void process (const juce::dsp::AudioBlock<float>& block) noexcept;

private:
    static constexpr juce::int64 seed = 0x6f7261766c;

    float step;
    juce::Random random;

    JUCE_DECLARE_NON_COPYABLE (TpdfDither)
};
