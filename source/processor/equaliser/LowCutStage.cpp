/*
 * A high-pass at 60 Hz made of first-order sections in series, whose number follows the slope. The
 * coefficients are set again on every block, and the block is reset when its output is not finite.
 */
#include "processor/equaliser/LowCutStage.h"

#include "processor/dsp/DetectionSignal.h"
#include "processor/dsp/FilterDesign.h"

int LowCutStage::getNumActiveSections() const noexcept
{
    // Any slope below 6 dB/octave, zero or negative included, still gives one section.
    if (slopeDbPerOctave < 6)
        return 1;

    // Whole sections, rounded down and capped: 12 gives 2, 17 gives 2, 40 gives 6 and is capped to
    // 5.
    return juce::jmin (slopeDbPerOctave / 6, maximumSections);
}

void LowCutStage::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;

    for (auto& section : sections)
        section.prepare (spec);

    prepared = true;
    reset();
}

void LowCutStage::reset() noexcept
{
    for (auto& section : sections)
        section.reset();
}

void LowCutStage::process (juce::dsp::AudioBlock<float> block) noexcept
{
    if (! prepared)
        return;

    const auto numSections = (size_t) getNumActiveSections();
    std::array<MultiBiquad*, maximumSections> active;

    for (size_t i = 0; i < numSections; ++i)
    {
        // Only the active sections are designed and run; the others keep whatever state they were
        // left in.
        FilterDesign::setFirstOrderHighPass (sections[i], sampleRate, frequency);
        active[i] = &sections[i];
    }

    MultiBiquad::processInSeries ({ active.data(), numSections }, block);

    // A NaN or infinity from the host would otherwise stay in the filter states.
    if (! isFinite (block))
        reset();
}
