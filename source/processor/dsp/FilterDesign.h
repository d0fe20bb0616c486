#pragma once

#include "processor/dsp/MultiBiquad.h"

/** The coefficient formulas of the equaliser stages, written into an existing
    MultiBiquad. All arithmetic is in float; the sample rate is a double. A
    filter whose inputs did not change since its last design is left alone. */
namespace FilterDesign
{
/** The frequency a filter really sits at: 20 Hz at the lowest, otherwise at
    most 0.45 × the sample rate. */
float effectiveFrequency (float frequency, double sampleRate) noexcept;

/** True when a frequency, after the 20 Hz floor, lies above 0.45 × the sample rate. */
bool isAboveCeiling (float frequency, double sampleRate) noexcept;

/** A first-order high-pass, -3 dB at the effective frequency. */
void setFirstOrderHighPass (MultiBiquad&, double sampleRate, float frequency) noexcept;

/** A constant-peak band-pass (unity gain at the effective frequency). */
void setBandPass (MultiBiquad&, double sampleRate, float frequency, float q) noexcept;

/** A peak (bell) filter with gainDb at the effective frequency. */
void setPeak (MultiBiquad&, double sampleRate, float frequency, float q, float gainDb) noexcept;

/** The bell a band holds while it is out of use: 0 dB at 1 kHz with Q 1,
    an identity filter. */
void setNeutral (MultiBiquad&, double sampleRate) noexcept;

/** A low shelf with gainDb below the effective frequency (the corner where
    the gain is half way, in dB). */
void setLowShelf (MultiBiquad&, double sampleRate, float frequency, float q, float gainDb) noexcept;

/** A second-order Butterworth low-pass, -3 dB at the effective frequency. */
void setButterworthLowPass (MultiBiquad&, double sampleRate, float frequency) noexcept;
} // namespace FilterDesign
