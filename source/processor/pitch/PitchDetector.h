#pragma once

#include "processor/pitch/PitchAnalysisSettings.h"
#include "processor/pitch/PitchHmm.h"
#include "processor/pitch/ProbabilisticYin.h"

#include <vector>

/** The latest decision of the pitch analysis. */
struct PitchResult
{
    float pitchHz = 0.0f;      // 0 when unvoiced, unsure or too quiet
    float probability = 0.0f;  // of the most likely tracker state
    float rms = 0.0f;          // of the last analysed frame
};

/** Cuts a stream of mono samples into overlapping frames one hop apart and
    tracks their pitch: probabilistic YIN per frame, then the HMM. Runs on the
    analysis thread only; every buffer is allocated at construction, so
    process() never allocates. */
class PitchDetector
{
public:
    explicit PitchDetector (const PitchAnalysisSettings&);

    /** Appends count samples and analyses every frame that ends on a whole
        hop within them. */
    void process (const float* samples, int count) noexcept;

    /** Clears the input and the tracker: the next frame starts all unvoiced. */
    void reset() noexcept;

    const PitchResult& getResult() const noexcept { return result; }
    const PitchFrameGeometry& getGeometry() const noexcept { return geometry; }
    const PitchHmm& getTracker() const noexcept { return tracker; }
    int getRingCapacity() const noexcept { return (int) inputRing.size(); }
    int getSamplesHeld() const noexcept { return ringFill; }
    int getFramesAnalysedSinceReset() const noexcept { return framesAnalysed; }

private:
    void analyseFrameEndingBeforeNewest (int samplesBeforeNewest) noexcept;

    const PitchAnalysisSettings settings;
    const PitchFrameGeometry geometry;
    ProbabilisticYin yin;
    PitchHmm tracker;

    std::vector<float> inputRing, frame;
    int ringWritePosition = 0, ringFill = 0;
    int samplesSinceFrame = 0;
    int framesAnalysed = 0;
    PitchResult result;

    JUCE_DECLARE_NON_COPYABLE (PitchDetector)
};
