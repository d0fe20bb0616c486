#include "processor/equaliser/HarmonicStage.h"

#include "processor/dsp/FilterDesign.h"

#include <cmath>

namespace
{
constexpr float initialFundamental = 200.0f;
constexpr float fundamentalWithoutPitch = 150.0f;
constexpr float attackMs = 1.0f, releaseMs = 30.0f;

struct BandTuning
{
    float q, thresholdDb, maximumCutDb;
};

// Harmonics 1 to 4. The first harmonic carries the note, so it is cut
// latest and least.
constexpr std::array<BandTuning, HarmonicStage::numBands> bandTunings { {
    { 2.0f, -10.0f, -4.0f },
    { 3.0f, -16.0f, -10.0f },
    { 3.0f, -16.0f, -8.0f },
    { 3.0f, -16.0f, -4.0f },
} };
} // namespace

HarmonicStage::HarmonicStage()
{
    for (size_t k = 0; k < bands.size(); ++k)
    {
        bands[k].configure ({ .frequency = (float) (k + 1) * initialFundamental,
                              .q = bandTunings[k].q,
                              .thresholdDb = bandTunings[k].thresholdDb,
                              .ratio = 4.0f,
                              .maximumCutDb = bandTunings[k].maximumCutDb,
                              .attackMs = attackMs,
                              .releaseMs = releaseMs });
        bands[k].setRelativeMode (true);
    }

    shelf.setTimes (attackMs, releaseMs);
    shelf.setRelativeMode (true);
}

void HarmonicStage::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;

    glideSmoothing.prepare (sampleRate, (int) spec.maximumBlockSize);
    gainSmoothing.prepare (sampleRate, (int) spec.maximumBlockSize);

    for (auto& band : bands)
        band.prepare (spec);

    shelf.prepare (spec);
    detection.prepare ((int) spec.maximumBlockSize);
    prepared = true;
    reset();
}

void HarmonicStage::reset() noexcept
{
    for (auto& band : bands)
        band.reset();

    shelf.reset();
    fundamental = initialFundamental;
}

void HarmonicStage::setPitch (float newPitchHz, float probability) noexcept
{
    pitchHz = newPitchHz;
    pitchProbability = probability;
}

void HarmonicStage::glideFundamental (float smoothing) noexcept
{
    // Written so that NaN counts as no pitch: a non-finite fundamental would
    // never leave the filters again.
    const auto hasPitch = pitchProbability > 0.5f && pitchHz > 20.0f && std::isfinite (pitchHz);
    const auto target = hasPitch ? pitchHz : fundamentalWithoutPitch;
    fundamental += (target - fundamental) * smoothing;
}

bool HarmonicStage::shelfIsInRange() const noexcept
{
    return fundamental >= 20.0f && getShelfFrequency() <= 0.45f * (float) sampleRate;
}

void HarmonicStage::process (juce::dsp::AudioBlock<float> block) noexcept
{
    if (! prepared)
        return;

    // The fundamental and the cuts step once per block, by as much as the
    // block's own length calls for.
    const auto numSamples = (int) block.getNumSamples();
    const auto cutSmoothing = gainSmoothing.forBlockOf (numSamples);

    detection.mixDown (block);
    glideFundamental (glideSmoothing.forBlockOf (numSamples));

    // Every band and the shelf listen to the same mono signal, so their
    // detectors run side by side before any of the cuts is applied.
    std::array<Detector*, numBands + 1> detectors {};
    size_t numDetectors = 0;

    for (size_t k = 0; k < bands.size(); ++k)
    {
        auto& band = bands[k];
        band.setFrequency (FilterDesign::effectiveFrequency ((float) (k + 1) * fundamental, sampleRate));

        if (auto* detector = band.startDetection())
            detectors[numDetectors++] = detector;
    }

    // Above the ceiling the shelf would no longer sit below the tenth
    // harmonic: it holds its gain and stays out of the signal.
    const auto shelfIsActive = shelf.isEnabled() && shelfIsInRange();

    if (shelfIsActive)
        detectors[numDetectors++] = &shelf.startDetection (juce::jmax (20.0f, getShelfFrequency()));

    DetectorBank::run ({ detectors.data(), numDetectors }, detection.getMono(), detection.getNumSamples(),
                       DetectorBank::FullBand::follow);

    // The bells, then the shelf, in series.
    std::array<MultiBiquad*, numBands + 1> cuts {};
    size_t numCuts = 0;

    for (auto& band : bands)
    {
        band.updateGain (cutSmoothing);

        if (auto* bell = band.designCut())
            cuts[numCuts++] = bell;
    }

    if (shelfIsActive)
        cuts[numCuts++] = &shelf.designShelf (cutSmoothing);

    MultiBiquad::processInSeries ({ cuts.data(), numCuts }, block);

    // A NaN or infinity from the host would otherwise stay in the filter and
    // envelope states for good; start afresh instead.
    if (! (hasFiniteState() && isFinite (block)))
        reset();
}

std::array<float, HarmonicStage::numBands> HarmonicStage::getBandGainsDb() const noexcept
{
    std::array<float, numBands> gains {};
    for (size_t k = 0; k < bands.size(); ++k)
        gains[k] = bands[k].getGainDb();
    return gains;
}

bool HarmonicStage::hasFiniteState() const noexcept
{
    for (const auto& band : bands)
        if (! band.hasFiniteState())
            return false;

    return shelf.hasFiniteState();
}
