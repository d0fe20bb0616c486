#include "editor/frame/BandAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace
{
constexpr float rate = 48000.0f;

float sine (double frequency, long long index, float amplitude = 0.5f)
{
    return amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * (double) index / rate);
}

/** A ring, the published frequencies and the analysis, as the editor sees
    them: the shelf corner at 4400 Hz and the harmonics of 440 Hz. */
struct AnalysisFixture
{
    AnalysisFixture()
    {
        setBands ({ 4400.0f, 440.0f, 880.0f, 1320.0f, 1760.0f });
        for (size_t k = 0; k < 4; ++k)
            published.harmonicQ[k] = k == 0 ? 2.0f : 3.0f;
        analysis.followSampleRate (rate);
    }

    void setBands (const std::array<float, 5>& frequencies)
    {
        published.shelfFrequency = frequencies[0];
        for (size_t k = 0; k < 4; ++k)
            published.harmonicFrequency[k] = frequencies[k + 1];
    }

    void push (int numSamples, const std::function<float (long long)>& generator)
    {
        juce::AudioBuffer<float> block (1, numSamples);
        for (int i = 0; i < numSamples; ++i)
            block.setSample (0, i, generator (position++));
        feed.pushChannelAverage (block, numSamples);
    }

    /** Pushes and drains in chunks of chunk samples. */
    void analyse (int numSamples, int chunk, const std::function<float (long long)>& generator)
    {
        for (int done = 0; done < numSamples; done += chunk)
        {
            push (juce::jmin (chunk, numSamples - done), generator);
            analysis.drain (feed, published);
        }
    }

    float level (int band) const { return analysis.getBandLevelsDb()[(size_t) band]; }

    WaveformFeed feed;
    PublishedDisplayValues published;
    BandAnalysis analysis;
    long long position = 0;
};
} // namespace

TEST (BandAnalysis, ToneReadsNearZeroInItsBandsAndFarBelowInTheOthers)
{
    AnalysisFixture f;
    f.analyse (3 * 4096, 4096, [] (long long i) { return sine (440.0, i); });

    EXPECT_NEAR (f.level (0), 0.0f, 0.1f);   // well below the low-pass corner
    EXPECT_NEAR (f.level (1), 0.0f, 0.1f);   // unity gain at the centre
    EXPECT_LT (f.level (2), -8.0f);          // an octave above, Q 3
    EXPECT_LT (f.level (4), -12.0f);
    EXPECT_GT (f.level (4), -100.0f);

    // A tone above the shelf corner leaves band 0 well down.
    AnalysisFixture high;
    high.analyse (3 * 4096, 4096, [] (long long i) { return sine (15000.0, i); });
    EXPECT_LT (high.level (0), -20.0f);
}

TEST (BandAnalysis, SilenceReadsMinusOneHundredInEveryBand)
{
    AnalysisFixture f;
    f.analyse (4096, 1024, [] (long long i) { return sine (440.0, i); });
    f.analyse (8192, 4096, [] (long long) { return 0.0f; });

    for (int m = 0; m < BandAnalysis::numBands; ++m)
        EXPECT_EQ (f.level (m), -100.0f) << m;
}

TEST (BandAnalysis, DrainEmptiesTheRingInChunksOfAtMost4096)
{
    AnalysisFixture f;
    f.push (WaveformFeed::capacity - 1, [] (long long i) { return sine (440.0, i); });
    ASSERT_EQ (f.feed.getNumReady(), WaveformFeed::capacity - 1);

    f.analysis.drain (f.feed, f.published);
    EXPECT_EQ (f.feed.getNumReady(), 0);
    EXPECT_NEAR (f.level (1), 0.0f, 0.1f);

    // An empty ring leaves the last levels in place.
    f.analysis.drain (f.feed, f.published);
    EXPECT_NEAR (f.level (1), 0.0f, 0.1f);
}

TEST (BandAnalysis, ABandOutOfRangeReadsMinusOneHundredAndItsFilterKeepsItsState)
{
    // Short chunks, so that the filter's state shows in every reading: a band
    // that went out of range for one chunk must read afterwards exactly as if
    // that chunk had never been there for it.
    const auto tone = [] (long long i) { return sine (600.0, i) + sine (4000.0, i, 0.2f); };

    for (const auto outOfRange : { 20.0f, 5.0f, 0.0f, -440.0f, 0.49f * rate, 30000.0f,
                                   std::numeric_limits<float>::quiet_NaN() })
    {
        AnalysisFixture interrupted, reference;
        interrupted.analyse (96, 96, tone);
        reference.analyse (96, 96, tone);

        interrupted.setBands ({ outOfRange, outOfRange, 880.0f, 1320.0f, 1760.0f });
        interrupted.analyse (96, 96, tone);
        EXPECT_EQ (interrupted.level (0), -100.0f) << outOfRange;
        EXPECT_EQ (interrupted.level (1), -100.0f) << outOfRange;
        EXPECT_GT (interrupted.level (2), -100.0f) << outOfRange;

        interrupted.setBands ({ 4400.0f, 440.0f, 880.0f, 1320.0f, 1760.0f });
        reference.position = interrupted.position;
        interrupted.analyse (96, 96, tone);
        reference.analyse (96, 96, tone);
        EXPECT_EQ (interrupted.level (0), reference.level (0)) << outOfRange;
        EXPECT_EQ (interrupted.level (1), reference.level (1)) << outOfRange;
    }

    // A band just inside the range runs.
    AnalysisFixture inside;
    inside.setBands ({ 20.5f, 0.489f * rate, 880.0f, 1320.0f, 1760.0f });
    inside.analyse (4096, 4096, [] (long long i) { return sine (20.5, i, 0.3f) + sine (23000.0, i, 0.3f); });
    EXPECT_GT (inside.level (0), -20.0f);
    EXPECT_GT (inside.level (1), -20.0f);
}

TEST (BandAnalysis, ABandLouderThanTheWholeSignalStopsAtPlusTwentyFour)
{
    // A narrow band rings on after a loud tone stops, while the whole signal
    // has fallen to a whisper.
    AnalysisFixture f;
    f.published.harmonicQ[0] = 20.0f;
    f.setBands ({ 4400.0f, 1000.0f, 2000.0f, 3000.0f, 4000.0f });
    f.push (4096, [] (long long i) { return sine (1000.0, i, 1.0f); });
    f.push (64, [] (long long i) { return sine (9000.0, i, 1.0e-4f); });
    f.analysis.drain (f.feed, f.published);

    EXPECT_EQ (f.level (1), 24.0f);
}

TEST (BandAnalysis, ASampleRateChangePreparesTheFiltersAgainAndRestartsTheLevels)
{
    AnalysisFixture f;
    f.analysis.followSampleRate (44100.0f);
    f.analyse (4096, 4096, [] (long long i) { return sine (440.0, i); });
    ASSERT_GT (f.level (1), -3.0f);

    // Less than 1 Hz of difference is no change.
    f.analysis.followSampleRate (44100.6f);
    EXPECT_EQ (f.analysis.getPreparedSampleRate(), 44100.0f);
    EXPECT_GT (f.level (1), -3.0f);

    f.analysis.followSampleRate (48000.0f);
    EXPECT_EQ (f.analysis.getPreparedSampleRate(), 48000.0f);
    for (int m = 0; m < BandAnalysis::numBands; ++m)
        EXPECT_EQ (f.level (m), -100.0f) << m;

    // Unknown rates are not taken.
    f.analysis.followSampleRate (0.0f);
    f.analysis.followSampleRate (std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (f.analysis.getPreparedSampleRate(), 48000.0f);
}

TEST (BandAnalysis, NothingIsReadBeforeTheFirstSampleRate)
{
    WaveformFeed feed;
    PublishedDisplayValues published;
    BandAnalysis analysis;
    juce::AudioBuffer<float> block (1, 100);
    block.clear();
    feed.pushChannelAverage (block, 100);

    analysis.drain (feed, published);
    EXPECT_EQ (feed.getNumReady(), 100);
}

TEST (BandAnalysis, NonFiniteSamplesCountAsSilenceAndAnOverflowingFilterStartsAfresh)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();
    const auto tone = [] (long long i) { return sine (440.0, i); };

    // A few bad samples inside a chunk do not hide the rest of it.
    for (const auto bad : { nan, inf, -inf })
    {
        AnalysisFixture f;
        f.analyse (4096, 4096, tone);
        f.analyse (4096, 4096, [&] (long long i) { return i % 1000 == 7 ? bad : tone (i); });

        for (int m = 0; m < BandAnalysis::numBands; ++m)
            EXPECT_TRUE (std::isfinite (f.level (m))) << bad << " band " << m;
        EXPECT_NEAR (f.level (1), 0.0f, 0.1f) << bad;
    }

    // Six samples so large that the low-pass ends them with infinite states
    // (not NaN, which the filter itself would clear): the next chunk reads
    // from a fresh filter rather than from infinity.
    AnalysisFixture f;
    f.analyse (4096, 4096, tone);
    f.analyse (6, 6, [] (long long) { return 3.0e38f; });
    EXPECT_EQ (f.level (0), -100.0f);

    f.analyse (4096, 4096, tone);
    EXPECT_NEAR (f.level (0), 0.0f, 0.2f);
    for (int m = 0; m < BandAnalysis::numBands; ++m)
        EXPECT_TRUE (std::isfinite (f.level (m))) << m;
}
