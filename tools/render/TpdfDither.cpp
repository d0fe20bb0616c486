#include "TpdfDither.h"

#include <cmath>

// Full scale is 2^(bits - 1) steps, as the integer writers scale samples.
TpdfDither::TpdfDither (int bitsPerSample) : step (std::ldexp (1.0f, 1 - bitsPerSample)), random (seed) {}

void TpdfDither::reset() noexcept
{
    random.setSeed (seed);
}

void TpdfDither::process (const juce::dsp::AudioBlock<float>& block) noexcept
{
    // Sample by sample across the channels, so the noise does not depend on
    // how the audio was cut into blocks.
    for (size_t i = 0; i < block.getNumSamples(); ++i)
        for (size_t ch = 0; ch < block.getNumChannels(); ++ch)
            block.getChannelPointer (ch)[i] += (random.nextFloat() - random.nextFloat()) * step;
}
