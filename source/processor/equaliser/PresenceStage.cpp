/*
 * Runs one dynamic band as a relative-mode cut at 5.5 kHz. For each block it mixes the input to
 * mono, runs the band's detector on it and moves the cut gain by the smoothing coefficient. It
 * then filters the block through the bell the band designs.
 */
#include "processor/equaliser/PresenceStage.h"

void PresenceStage::prepare (const juce::dsp::ProcessSpec& spec)
{
    band.configure ({ .frequency = 5500.0f,
                      .q = 0.5f,
                      .thresholdDb = -5.0f,
                      .ratio = 4.0f,
                      .maximumCutDb = -6.0f,
                      .attackMs = 1.0f,
                      .releaseMs = 10.0f });
    // Set before prepare so that the prepared band starts in relative mode; setRelativeMode can
    // change this later.
    band.setRelativeMode (true);
    band.prepare (spec);
    detection.prepare ((int) spec.maximumBlockSize);
    prepared = true;
    reset();
}

void PresenceStage::reset() noexcept
{
    band.reset();
}

void PresenceStage::process (juce::dsp::AudioBlock<float> block) noexcept
{
    if (! prepared)
        return;

    // The detector reads this mono mix of the block, not the block itself, which keeps its
    // channels untouched for the bell.
    detection.mixDown (block);

    // With no detector to run, this block is not measured, but the gain is still moved below.
    if (auto* detector = band.startDetection())
        DetectorBank::run ({ &detector, 1 }, detection.getMono(), detection.getNumSamples(),
                           DetectorBank::FullBand::follow);

    band.updateGain (gainSmoothing);

    // With no bell designed, the block passes unfiltered.
    if (auto* bell = band.designCut())
        bell->process (block);

    // A NaN or infinity from the host would otherwise stay in the filter and
    // envelope states for good; start afresh instead.
    if (! (band.hasFiniteState() && isFinite (block)))
        reset();
}
