/*
 * Runs the wet path in two calls per block: processTonalStages passes the buffer through the low
 * cut, presence and harmonic stages, and processResonanceAndCompensation adds the resonance stage
 * and then a gain ramp computed from every filter as it stands after that block. reset also
 * returns the compensation gain to unity; releaseResources clears only the stages.
 */
#include "processor/equaliser/EqualiserChain.h"

void EqualiserChain::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    // Prepared for the largest block; processTonalStages asks it for the coefficient of each
    // block's own length.
    presenceSmoothing.prepare (sampleRate, (int) spec.maximumBlockSize);

    lowCut.setSlope (24);
    lowCut.prepare (spec);
    presence.prepare (spec);
    harmonic.prepare (spec);
    resonance.prepare (spec);
}

void EqualiserChain::reset() noexcept
{
    resetStages();
    compensation.reset();
}

// The compensation's applied gain is left as it is, so the next ramp starts from the last gain
// rather than from unity.
void EqualiserChain::releaseResources() noexcept
{
    resetStages();
}

void EqualiserChain::resetStages() noexcept
{
    lowCut.reset();
    presence.reset();
    harmonic.reset();
    resonance.reset();
}

EqualiserChain::ShelfDepth EqualiserChain::shelfDepthFor (float eqMixPercent) noexcept
{
    // Above 100 % the shelf cuts deeper and earlier, up to -24 dB from a
    // -24 dB threshold at 125 %.
    const auto u = juce::jmax (0.0f, (eqMixPercent / 100.0f - 1.0f) * 4.0f);
    // u is 0 up to 100 %, giving the shelf's default -8 dB cut from -10 dB; at 112.5 % u is 0.5,
    // giving -16 dB from -17 dB; at 125 % u is 1, giving -24 dB from -24 dB.
    return { (1.0f - u) * -8.0f + u * -24.0f, (1.0f - u) * -10.0f + u * -24.0f };
}

void EqualiserChain::processTonalStages (juce::AudioBuffer<float>& wet, float eqMixPercent,
                                         float pitchHz, float pitchConfidence) noexcept
{
    juce::dsp::AudioBlock<float> block (wet);

    lowCut.process (block);

    presence.setRelativeMode (true);
    presence.setGainSmoothing (presenceSmoothing.forBlockOf (wet.getNumSamples()));
    presence.process (block);

    // Recomputed from the mix every block, before process, so the harmonic stage cuts with this
    // block's depth.
    const auto depth = shelfDepthFor (eqMixPercent);
    harmonic.setShelfDepth (depth.maximumCutDb, depth.thresholdDb);
    harmonic.setPitch (pitchHz, pitchConfidence);
    harmonic.process (block);
}

HarmonicDisplayValues EqualiserChain::getHarmonicDisplayValues() const noexcept
{
    HarmonicDisplayValues values;
    values.shelfGainDb = harmonic.getShelf().getGainDb();
    values.shelfFrequency = harmonic.getShelfFrequency();
    values.shelfQ = DynamicShelf::q;
    values.fundamentalHz = harmonic.getFundamental();
    values.harmonicGainDb = harmonic.getBandGainsDb();

    for (size_t k = 0; k < (size_t) HarmonicStage::numBands; ++k)
    {
        const auto& band = harmonic.getBand ((int) k);
        values.harmonicFrequency[k] = band.getSettings().frequency;
        values.harmonicQ[k] = band.getSettings().q;
    }

    return values;
}

LoudnessCompensation::FilterSet EqualiserChain::getCompensatedFilters() const noexcept
{
    using Shape = CompensatedFilter::Shape;
    LoudnessCompensation::FilterSet filters;
    // The order is fixed (four harmonic bells, the shelf, then the resonance bands) because
    // LoudnessCompensation caches each response by its slot.
    size_t slot = 0;

    for (int k = 0; k < HarmonicStage::numBands; ++k)
    {
        const auto& band = harmonic.getBand (k);
        filters[slot++] = { band.isEnabled(), Shape::bell, band.getSettings().frequency, band.getSettings().q, band.getGainDb() };
    }

    const auto& shelf = harmonic.getShelf();
    // Reported at the unlimited tenth harmonic; the compensation leaves it out when that lies
    // above 0.45 × the sample rate.
    filters[slot++] = { shelf.isEnabled(), Shape::lowShelf, harmonic.getShelfFrequency(), DynamicShelf::q, shelf.getGainDb() };

    for (int l = 0; l < ResonanceStage::numBands; ++l)
        filters[slot++] = { true, Shape::bell, resonance.getBandFrequency (l), ResonanceStage::q, resonance.getBandGainDb (l) };

    jassert (slot == filters.size());
    return filters;
}

void EqualiserChain::processResonanceAndCompensation (juce::AudioBuffer<float>& wet, float mix) noexcept
{
    resonance.process (juce::dsp::AudioBlock<float> (wet));

    // The compensation follows the filters as they stand after this block.
    const auto compensationDb = compensation.computeCompensationDb (sampleRate, mix, getCompensatedFilters());
    // Depends only on the mix and the harmonic bells' gains; the ramp subtracts it from the
    // compensation.
    const auto penaltyDb = LoudnessCompensation::computeHarmonicPenaltyDb (mix, harmonic.getBandGainsDb());
    compensation.applyCompensationRamp (wet, compensationDb, penaltyDb);
}
