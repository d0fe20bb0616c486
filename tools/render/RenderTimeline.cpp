/*
 * Samples the processor's state once per block as a BlockReading and folds the readings into a
 * fixed number of time columns. The constructor sizes the columns from the total sample count. add
 * maps a block's start position proportionally onto a column and merges it there: peaks keep the
 * maximum, cuts the minimum (the deepest), the fundamental the latest value, and pitch a
 * confidence-weighted running mean kept in pitchSums beside each column.
 */
#include "RenderTimeline.h"

#include "processor/AudioProcessor.h"

#include <algorithm>

BlockReading BlockReading::of (const AudioProcessor& processor, float inputPeak, float outputPeak)
{
    // The display values are atomics and are read with load.
    const auto& display = processor.display;
    const auto& chain = processor.getEqualiserChain();
    const auto& resonance = chain.getResonanceStage();

    BlockReading reading;
    reading.inputPeak = inputPeak;
    reading.outputPeak = outputPeak;
    reading.pitchHz = processor.getDetectedPitchHz();
    reading.pitchConfidence = processor.getDetectedPitchConfidence();
    reading.fundamentalHz = display.fundamentalHz.load();
    reading.shelfCutDb = display.shelfGainDb.load();
    reading.presenceCutDb = chain.getPresenceStage().getBand().getGainDb();

    for (size_t k = 0; k < reading.harmonicCutDb.size(); ++k)
        reading.harmonicCutDb[k] = display.harmonicGainDb[k].load();

    // The reading's resonance starts at 0 and takes the minimum over all bands, so it is the
    // deepest band's cut and never above 0.
    for (int band = 0; band < ResonanceStage::numBands; ++band)
        reading.resonanceCutDb = std::min (reading.resonanceCutDb, resonance.getBandGainDb (band));

    return reading;
}

RenderTimeline::RenderTimeline (juce::int64 total, double rate, int blockSize, int maximumColumns)
    : totalSamples (std::max ((juce::int64) 1, total)), sampleRate (rate)
{
    // Rounds the block count up: 1000 samples in blocks of 512 gives 2.
    const auto blocks = (totalSamples + blockSize - 1) / blockSize;
    // There is always at least one column and never more than maximumColumns.
    const auto count = (size_t) std::clamp (blocks, (juce::int64) 1, (juce::int64) maximumColumns);
    columns.resize (count);
    pitchSums.resize (count);
}

void RenderTimeline::add (juce::int64 position, const BlockReading& reading)
{
    // A file may hold more than its header announced: the rest joins the last column.
    const auto index = (size_t) std::clamp (position * (juce::int64) columns.size() / totalSamples, (juce::int64) 0,
                                            (juce::int64) columns.size() - 1);
    auto& column = columns[index];
    auto& sums = pitchSums[index];

    column.inputPeak = std::max (column.inputPeak, reading.inputPeak);
    column.outputPeak = std::max (column.outputPeak, reading.outputPeak);
    column.fundamentalHz = reading.fundamentalHz;

    for (size_t k = 0; k < column.harmonicCutDb.size(); ++k)
        column.harmonicCutDb[k] = std::min (column.harmonicCutDb[k], reading.harmonicCutDb[k]);

    column.shelfCutDb = std::min (column.shelfCutDb, reading.shelfCutDb);
    column.presenceCutDb = std::min (column.presenceCutDb, reading.presenceCutDb);
    column.resonanceCutDb = std::min (column.resonanceCutDb, reading.resonanceCutDb);

    ++column.blocks;
    // Confidence is averaged over every block, while the pitch is weighted only over blocks with a
    // pitch. Example: readings (200 Hz, 0.8) and (none, 0.2) give 200 Hz at confidence 0.5.
    sums.confidences += reading.pitchConfidence;

    if (reading.pitchHz > 0.0f)
    {
        sums.weightedHz += (double) reading.pitchHz * reading.pitchConfidence;
        sums.weights += reading.pitchConfidence;
    }

    column.pitchHz = sums.weights > 0.0 ? (float) (sums.weightedHz / sums.weights) : 0.0f;
    column.pitchConfidence = (float) (sums.confidences / column.blocks);
}
