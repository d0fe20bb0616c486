#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

class AudioProcessor;

/** What the processor did in one block, as the report draws it. Cuts are in
    dB, 0 or negative. */
struct BlockReading
{
    float inputPeak = 0.0f, outputPeak = 0.0f; // linear, over all channels
    float pitchHz = 0.0f;                      // the pitch analysis' latest result, 0 for none
    float pitchConfidence = 0.0f;              // 0..1
    float fundamentalHz = 0.0f;                // the fundamental the harmonic stage works on, 0 for none
    std::array<float, 4> harmonicCutDb {};
    float shelfCutDb = 0.0f, presenceCutDb = 0.0f, resonanceCutDb = 0.0f; // resonance: the deepest of its bands

    /** The processor's values after its last block, with the block's peaks. */
    static BlockReading of (const AudioProcessor&, float inputPeak, float outputPeak);
};

/** A render over time, gathered a block at a time into at most a given number
    of columns of equal duration, so memory stays the same for any length. */
class RenderTimeline
{
public:
    struct Column
    {
        float inputPeak = 0.0f, outputPeak = 0.0f; // the loudest block's
        float pitchHz = 0.0f;                      // confidence-weighted mean of the blocks with a pitch
        float pitchConfidence = 0.0f;              // mean over all blocks
        float fundamentalHz = 0.0f;                // the last block's
        std::array<float, 4> harmonicCutDb {};     // the deepest block's, as for the other cuts
        float shelfCutDb = 0.0f, presenceCutDb = 0.0f, resonanceCutDb = 0.0f;
        int blocks = 0;
    };

    /** For totalSamples at sampleRate in blocks of blockSize: one column per
        block up to maximumColumns. */
    RenderTimeline (juce::int64 totalSamples, double sampleRate, int blockSize, int maximumColumns);

    /** Adds the block that starts at position (in samples). */
    void add (juce::int64 position, const BlockReading&);

    const std::vector<Column>& getColumns() const noexcept { return columns; }
    double getSeconds() const noexcept { return (double) totalSamples / sampleRate; }

private:
    struct PitchSums
    {
        double weightedHz = 0.0, weights = 0.0, confidences = 0.0;
    };

    juce::int64 totalSamples;
    double sampleRate;
    std::vector<Column> columns;
    std::vector<PitchSums> pitchSums;
};
