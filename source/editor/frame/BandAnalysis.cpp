/*
 * Measures how loud each band is relative to the whole signal, chunk by chunk. drain pops the
 * waveform feed into analysisBuffer in chunks of up to maximumChunk samples. For each chunk,
 * measureChunk first sanitises it and takes its total level. Then, for every band, it lets
 * designFilter place that band's filter on the published frequency and Q, filters a copy in
 * filteredBuffer and stores the band level minus the total. followSampleRate must run first: until
 * then drain returns at once, and a new rate re-prepares the filters and clears the levels.
 */
#include "editor/frame/BandAnalysis.h"

#include "processor/dsp/Levels.h"

#include <algorithm>
#include <cmath>

namespace
{
enum DesignKind
{
    lowPass,
    bandPass
};

// The sum is kept in double so that a 4096-sample chunk keeps its precision. A non-finite filter
// output makes the sum non-finite, which measureChunk checks.
double sumOfSquares (const float* samples, int numSamples) noexcept
{
    double sum = 0.0;

    for (int i = 0; i < numSamples; ++i)
        sum += (double) samples[i] * samples[i];

    return sum;
}

// The chunk's RMS level in dB, at the silence floor for silence.
float levelDb (double sumOfSquares, int numSamples) noexcept
{
    // Callers pass at least one sample, so the division is defined. A sine of amplitude 1 has mean
    // square 0.5 and RMS about 0.707.
    return Levels::gainToDecibels ((float) std::sqrt (sumOfSquares / numSamples));
}
} // namespace

BandAnalysis::BandAnalysis()
{
    bandLevelDb.fill (-100.0f);
}

void BandAnalysis::followSampleRate (float sampleRate)
{
    // The negated comparison also rejects a NaN rate. A change under 1 Hz, such as 44100 to
    // 44100.4, keeps the filter states.
    if (! (sampleRate > 0.0f) || std::abs (preparedSampleRate - sampleRate) < 1.0f)
        return;

    preparedSampleRate = sampleRate;

    for (auto& filter : bandFilters)
        filter.prepare ({ sampleRate, (juce::uint32) maximumChunk, 1 });

    analysisBuffer.resize ((size_t) maximumChunk);
    filteredBuffer.resize ((size_t) maximumChunk);
    bandLevelDb.fill (-100.0f);
}

void BandAnalysis::drain (WaveformFeed& feed, const PublishedDisplayValues& published) noexcept
{
    if (preparedSampleRate <= 0.0f)
        return;

    for (;;)
    {
        const auto numSamples = feed.pop (analysisBuffer.data(), maximumChunk);

        // pop reports how many samples it copied, up to maximumChunk. At 0 the ring is empty, and
        // bandLevelDb keeps the last chunk's values.
        if (numSamples < 1)
            return;

        measureChunk (numSamples, published);
    }
}

void BandAnalysis::measureChunk (int numSamples, const PublishedDisplayValues& published) noexcept
{
    // A host may send a block of NaN or infinity: it counts as silence, so it
    // neither reaches the filters' states nor hides the rest of the chunk.
    for (int i = 0; i < numSamples; ++i)
        if (! std::isfinite (analysisBuffer[(size_t) i]))
            analysisBuffer[(size_t) i] = 0.0f;

    const auto totalDb = levelDb (sumOfSquares (analysisBuffer.data(), numSamples), numSamples);

    for (int m = 0; m < numBands; ++m)
    {
        auto& level = bandLevelDb[(size_t) m];

        if (! designFilter (m, published))
        {
            // A band that is out of range is not filtered at all, so its filter state stays as it
            // was until the band comes back into range.
            level = -100.0f;
            continue;
        }

        auto& filter = bandFilters[(size_t) m];
        std::copy_n (analysisBuffer.data(), numSamples, filteredBuffer.data());
        auto* filtered = filteredBuffer.data();
        // The copy is filtered in place as a one-channel block, so analysisBuffer stays raw for
        // the next band.
        filter.process (juce::dsp::AudioBlock<float> (&filtered, 1, (size_t) numSamples));
        const auto bandSum = sumOfSquares (filteredBuffer.data(), numSamples);

        // Finite samples can still overflow a filter: it starts afresh rather
        // than carry infinity into the next chunk.
        if (! std::isfinite (bandSum))
        {
            filter.reset();
            level = -100.0f;
            continue;
        }

        const auto bandDb = levelDb (bandSum, numSamples);
        // A band at -20 dB in a chunk at -6 dB reads -14. Either level at -99 or below counts as
        // silence and gives -100, and the result is clamped to +24.
        level = totalDb <= -99.0f || bandDb <= -99.0f ? -100.0f
                                                      : juce::jlimit (-100.0f, 24.0f, bandDb - totalDb);
    }
}

bool BandAnalysis::designFilter (int band, const PublishedDisplayValues& published) noexcept
{
    const auto isShelfBand = band == 0;
    const auto frequency = isShelfBand ? published.shelfFrequency.load (std::memory_order_relaxed)
                                       : published.harmonicFrequency[(size_t) band - 1].load (std::memory_order_relaxed);
    // The shelf band uses Q = √2/2 ≈ 0.707, the Butterworth low-pass. Harmonic Qs are raised to at
    // least 0.1.
    const auto q = isShelfBand ? juce::MathConstants<float>::sqrt2 * 0.5f
                               : juce::jmax (published.harmonicQ[(size_t) band - 1].load (std::memory_order_relaxed), 0.1f);

    // Written so that a NaN frequency or Q also counts as out of range.
    if (! (frequency > 20.0f && frequency < 0.49f * preparedSampleRate && std::isfinite (q)))
        return false;

    auto& filter = bandFilters[(size_t) band];

    // The coefficients are computed and set only when startDesign returns true for this design.
    if (filter.startDesign ({ isShelfBand ? lowPass : bandPass, preparedSampleRate, frequency, q }))
    {
        using Design = juce::dsp::IIR::ArrayCoefficients<float>;
        const auto c = isShelfBand ? Design::makeLowPass (preparedSampleRate, frequency, q)
                                   : Design::makeBandPass (preparedSampleRate, frequency, q);
        // ArrayCoefficients yields six values, which are passed to the filter in their array
        // order.
        filter.setCoefficients (c[0], c[1], c[2], c[3], c[4], c[5]);
    }

    return true;
}
