#include "PitchTestSignals.h"
#include "TestHelpers.h"

#include "processor/pitch/PitchDetector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

using namespace testing_support;

namespace
{
PitchAnalysisSettings settingsAt (double rate, int reserve = 513)
{
    PitchAnalysisSettings settings;
    settings.analysisRate = rate;
    settings.reserveSamples = reserve;
    return settings;
}

/** Feeds the signal in calls of blockSize samples, as the worker does when
    it keeps up; returns the result after every call. */
std::vector<PitchResult> feed (PitchDetector& detector, const Signal& signal, double seconds,
                               double rate, int blockSize = 512)
{
    const auto total = (int) (seconds * rate);
    const auto samples = render (signal, total);
    std::vector<PitchResult> results;

    for (int start = 0; start < total; start += blockSize)
    {
        detector.process (samples.data() + start, std::min (blockSize, total - start));
        results.push_back (detector.getResult());
    }

    return results;
}

/** Checks that every result after the first settleCalls reads within
    toleranceCents of the expected pitch with a probability above 0.45. */
void expectTracked (const std::vector<PitchResult>& results, double expectedHz, int settleCalls = 10,
                    double toleranceCents = 10.0)
{
    ASSERT_GT ((int) results.size(), settleCalls);

    for (size_t i = (size_t) settleCalls; i < results.size(); ++i)
    {
        ASSERT_GT (results[i].pitchHz, 0.0f) << "call " << i;
        ASSERT_NEAR (cents (results[i].pitchHz, expectedHz), 0.0, toleranceCents) << "call " << i << " read " << results[i].pitchHz;
        ASSERT_GT (results[i].probability, 0.45f) << "call " << i;
    }
}

/** Strong even and weak odd harmonics: the first dip of d' lies at half the
    period, and only the octave correction finds the fundamental. */
Signal evenHeavyTone (double hz, double rate)
{
    return [=] (long long n)
    {
        const auto phase = juce::MathConstants<double>::twoPi * hz * (double) n / rate;
        return (float) (0.03 * std::sin (phase) + 0.5 * std::sin (2.0 * phase) + 0.03 * std::sin (3.0 * phase)
                        + 0.25 * std::sin (4.0 * phase));
    };
}
} // namespace

TEST (PitchDetectorGeometry, FramesLagsAndBinsFollowTheRate)
{
    struct Case { double rate; int window, hop, minLag, maxLag; };
    const Case cases[] = { { 44100.0, 1765, 441, 22, 882 }, { 48000.0, 1921, 480, 24, 960 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        const PitchDetector detector (settingsAt (c.rate));
        const auto& g = detector.getGeometry();
        EXPECT_EQ (g.windowLength, c.window);
        EXPECT_EQ (g.hop, c.hop);
        EXPECT_EQ (g.minLag, c.minLag);
        EXPECT_EQ (g.maxLag, c.maxLag);
        EXPECT_EQ (g.binCount, 640);
        EXPECT_EQ (detector.getRingCapacity(), 513 + c.window + c.hop);
    }
}

TEST (PitchDetectorGeometry, TransitionWeightsFallLinearlyOverTwentyFiveBins)
{
    const PitchDetector detector (settingsAt (44100.0));
    const auto& weights = detector.getTracker().getTransitionLogWeights();

    ASSERT_EQ (weights.size(), 26u);
    for (size_t j = 0; j < weights.size(); ++j)
        EXPECT_NEAR (weights[j], std::log (1.0 - (double) j / 26.0) - std::log (51.0), 1e-5) << j;
}

TEST (PitchDetectorGeometry, InvalidFrequencyRangeFallsBackTo480BinsAndStaysSafe)
{
    struct Case { float minimum, maximum; };
    const Case cases[] = { { 0.0f, 2000.0f }, { -50.0f, 2000.0f }, { 2000.0f, 2000.0f }, { 3000.0f, 2000.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.minimum) + " .. " + juce::String (c.maximum));
        auto settings = settingsAt (44100.0);
        settings.minimumFrequency = c.minimum;
        settings.maximumFrequency = c.maximum;

        PitchDetector detector (settings);
        EXPECT_EQ (detector.getGeometry().binCount, 480);

        for (const auto& result : feed (detector, sawtooth (220.0, 44100.0), 0.3, 44100.0))
        {
            EXPECT_TRUE (std::isfinite (result.pitchHz) && result.pitchHz >= 0.0f);
            EXPECT_TRUE (std::isfinite (result.probability));
        }
    }
}

// The difference function is computed through the FFT; it must match the
// direct sum up to float rounding, on noise as on (exactly) periodic frames.
TEST (ProbabilisticYinTest, NormalisedDifferenceMatchesTheDirectSum)
{
    struct Case { const char* name; double rate; Signal signal; };
    const Case cases[] = {
        { "noise", 44100.0, withNoise ([] (long long) { return 0.0f; }, 0.3, 7) },
        { "sawtooth 220 Hz", 44100.0, sawtooth (220.0, 44100.0) },
        { "sawtooth 200 Hz, whole-sample period", 48000.0, sawtooth (200.0, 48000.0) },
        { "quiet sine with offset", 48000.0, [] (long long n) { return 0.2f + 0.001f * (float) std::sin (0.05 * (double) n); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto settings = settingsAt (c.rate);
        const auto geometry = PitchFrameGeometry::from (settings);
        ProbabilisticYin yin (settings, geometry);
        const auto frame = render (c.signal, geometry.windowLength, 1000);
        yin.analyse (frame.data());

        const auto length = geometry.windowLength - geometry.maxLag;
        double cumulative = 0.0;
        for (int t = 1; t <= geometry.maxLag; ++t)
        {
            double d = 0.0;
            for (int j = 0; j < length; ++j)
                d += juce::square ((double) frame[(size_t) j] - frame[(size_t) (j + t)]);
            cumulative += d;
            const auto expected = cumulative > 1e-10 ? d * t / cumulative : 1.0;
            ASSERT_NEAR (yin.getNormalisedDifference()[(size_t) t], expected, 2e-5 + 1e-4 * expected) << "lag " << t;
        }
    }
}

TEST (PitchDetectorTracking, TonesReadTheirPitchWithinTenCents)
{
    struct Case { const char* name; double rate, hz; bool sawtoothWave; };
    const Case cases[] = {
        { "sine 220 Hz", 44100.0, 220.0, false },
        { "sawtooth 110 Hz", 44100.0, 110.0, true },
        { "sawtooth 220 Hz", 44100.0, 220.0, true },
        { "sawtooth 440 Hz", 44100.0, 440.0, true },
        { "sawtooth 61 Hz", 48000.0, 61.0, true },
        { "sawtooth 880 Hz", 48000.0, 880.0, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PitchDetector detector (settingsAt (c.rate));
        const auto signal = c.sawtoothWave ? sawtooth (c.hz, c.rate) : sine (c.hz, c.rate);
        expectTracked (feed (detector, signal, 1.0, c.rate), c.hz);
    }
}

// Tones whose period is a whole number of samples repeat exactly, so d'(t)
// and d'(2t) are both rounding noise; their octave must not be guessed from it.
TEST (PitchDetectorTracking, WholeSamplePeriodsReadTheirTruePitch)
{
    struct Case { double rate, hz; };
    const Case cases[] = { { 48000.0, 200.0 }, { 44100.0, 441.0 }, { 48000.0, 100.0 }, { 48000.0, 400.0 }, { 44100.0, 210.0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.hz) + " Hz at " + juce::String (c.rate));
        for (const auto& signal : { sawtooth (c.hz, c.rate), sine (c.hz, c.rate) })
        {
            PitchDetector detector (settingsAt (c.rate));
            expectTracked (feed (detector, signal, 1.0, c.rate), c.hz);
        }
    }
}

// Signals with noise or a moving pitch are never exactly periodic, so the
// octave correction works on them as before: a tone with strong even and weak
// odd harmonics dips first at half its period, and only the correction finds
// the lower octave; a noisy, vibrato tone at a whole-sample period stays put.
TEST (PitchDetectorTracking, OctaveCorrectionStillActsOnRecordedLikeSignals)
{
    constexpr double rate = 48000.0, fundamental = 70.0; // two periods exceed the longest lag
    const auto noisyEvenHeavy = withNoise (evenHeavyTone (fundamental, rate), 0.02);

    for (const auto correction : { true, false })
    {
        SCOPED_TRACE (correction ? "octave correction on" : "octave correction off");
        auto settings = settingsAt (rate);
        settings.octaveCorrection = correction;
        PitchDetector detector (settings);
        // The noise may tip the reading into a neighbouring 10-cent bin; the octave is what counts.
        expectTracked (feed (detector, noisyEvenHeavy, 1.0, rate), correction ? fundamental : 2.0 * fundamental, 10, 25.0);
    }

    const Signal vibrato = [] (long long n)
    {
        // 200 Hz (a whole-sample period) with +-15 cents at 5 Hz.
        const auto t = (double) n / rate;
        const auto depth = 200.0 * (std::pow (2.0, 15.0 / 1200.0) - 1.0);
        const auto phase = juce::MathConstants<double>::twoPi * 200.0 * t - depth / 5.0 * std::cos (juce::MathConstants<double>::twoPi * 5.0 * t);
        double sum = 0.0;
        for (int h = 1; h <= 20; ++h)
            sum += std::sin (h * phase) / h;
        return (float) (0.4 * sum);
    };
    PitchDetector detector (settingsAt (rate));
    expectTracked (feed (detector, withNoise (vibrato, 0.01), 1.0, rate), 200.0, 10, 25.0);
}

// Harmonic tones, clean and with white noise about 40 dB down, read frame by frame
// over their steady part. Where the period is close to a whole number of
// samples, d' at the period and at its multiples all sit at the noise floor;
// the octave correction must not then move the frame to a multiple that fits
// no better (noisy G3 tones at 44.1 kHz, 225 samples a period, read an octave
// low in every frame).
TEST (PitchDetectorTracking, HarmonicTonesKeepTheirOctaveInEveryFrame)
{
    using Tone = Signal (*) (double hz, double rate);
    const Tone saw = [] (double hz, double rate) { return sawtooth (hz, rate); };
    const Tone weak6 = [] (double hz, double rate) { return weakFundamental (hz, rate, -6.0); };
    const Tone weak12 = [] (double hz, double rate) { return weakFundamental (hz, rate, -12.0); };

    struct Case { const char* name; Tone tone; double rate, hz; };
    const Case cases[] = {
        { "sawtooth D4", saw, 44100.0, 293.66 },
        { "sawtooth G#4", saw, 44100.0, 415.30 },
        { "sawtooth A5", saw, 44100.0, 880.0 },
        { "sawtooth C2", saw, 44100.0, 65.41 },
        { "sawtooth A5", saw, 48000.0, 880.0 },
        { "sawtooth E3", saw, 48000.0, 164.81 },
        { "sawtooth G3", saw, 44100.0, 196.0 },
        { "weak fundamental -6 dB G3", weak6, 44100.0, 196.0 },
        { "weak fundamental -12 dB G3", weak12, 44100.0, 196.0 },
        { "weak fundamental -12 dB C3", weak12, 48000.0, 130.81 },
        { "weak fundamental -6 dB A5", weak6, 44100.0, 880.0 },
        { "weak fundamental -12 dB D4", weak12, 44100.0, 293.66 },
    };

    // 39 dB down: d' at the period then sits just above the floor under which
    // a lag counts as repeating exactly.
    const auto noiseGain = std::pow (10.0, -39.0 / 20.0);

    for (const auto& c : cases)
    {
        const auto clean = c.tone (c.hz, c.rate);
        for (const auto noisy : { false, true })
        {
            SCOPED_TRACE (juce::String (c.name) + " at " + juce::String (c.rate) + (noisy ? ", noisy" : ", clean"));
            const auto signal = noisy ? withNoise (clean, noiseGain * rmsOf (clean, c.rate)) : clean;
            PitchDetector detector (settingsAt (c.rate));
            const auto hop = detector.getGeometry().hop;
            expectTracked (feed (detector, signal, 2.4, c.rate, hop), c.hz, (int) (0.4 * c.rate) / hop, 25.0);
        }
    }
}

// Every note of the detector's reach as a sawtooth and a square wave, clean
// and with white noise 39 dB down, at the common rates (96 kHz analysed at
// 48 kHz, as the processor hands it over): every frame of the sustain reads
// the note within 50 cents. The periods fall anywhere between two lags, and
// there d' at a lag and at its multiples no longer shows which repeats best.
TEST (PitchDetectorTracking, EveryNoteReadsRightInEveryFrameAtEveryRate)
{
    // G#1 (51.9 Hz) to A#6 (1865 Hz). B6 (1976 Hz) lies past the reach: its
    // period (22.3 samples at 44.1 kHz, 24.3 at 48 kHz) is shorter than the
    // shortest lag at which a dip can be found.
    constexpr int lowestNote = 32, highestNote = 94;
    constexpr double seconds = 0.3, sustainStart = 0.15;
    const auto noiseGain = std::pow (10.0, -39.0 / 20.0);
    juce::StringArray failures;
    int cases = 0;

    for (const auto hostRate : { 44100.0, 48000.0, 96000.0 })
    {
        const auto decimated = hostRate > 48000.0;
        const auto rate = decimated ? hostRate / 2.0 : hostRate;
        PitchDetector detector (settingsAt (rate)); // reset for every tone: building one plans its FFT
        const auto hop = detector.getGeometry().hop;

        for (int note = lowestNote; note <= highestNote; ++note)
        {
            const auto hz = juce::MidiMessage::getMidiNoteInHertz (note);

            for (const auto shape : { Waveform::sawtooth, Waveform::square })
            {
                const auto clean = renderHarmonicWave (shape, hz, hostRate, (int) (seconds * hostRate));
                const auto cleanRms = std::sqrt (std::inner_product (clean.begin(), clean.end(), clean.begin(), 0.0) / (double) clean.size());
                const Signal cleanSignal = [&clean] (long long n) { return clean[(size_t) n]; };

                for (const auto noisy : { false, true })
                {
                    auto samples = noisy ? render (withNoise (cleanSignal, noiseGain * cleanRms, note), (int) clean.size()) : clean;
                    if (decimated)
                        samples = averagePairs (samples);

                    detector.reset();
                    int framesOff = 0, frames = 0;
                    float lastOff = 0.0f;

                    for (int start = 0; start + hop <= (int) samples.size(); start += hop)
                    {
                        detector.process (samples.data() + start, hop);
                        if (start < sustainStart * rate)
                            continue;

                        ++frames;
                        const auto read = detector.getResult().pitchHz;
                        if (! (read > 0.0f && std::abs (cents (read, hz)) <= 50.0))
                        {
                            ++framesOff;
                            lastOff = read;
                        }
                    }

                    ++cases;
                    if (framesOff > 0)
                        failures.add (juce::MidiMessage::getMidiNoteName (note, true, true, 4)
                                      + (shape == Waveform::sawtooth ? " sawtooth" : " square")
                                      + (noisy ? ", noisy" : ", clean") + " at " + juce::String (hostRate)
                                      + ": " + juce::String (framesOff) + " of " + juce::String (frames)
                                      + " frames off, e.g. " + juce::String (lastOff, 1) + " Hz for " + juce::String (hz, 1));
                }
            }
        }
    }

    EXPECT_EQ (cases, 756);
    EXPECT_TRUE (failures.isEmpty()) << failures.size() << " of " << cases << " off:\n" << failures.joinIntoString ("\n");
}

// Tones with strong even and weak odd harmonics whose half period falls
// between two lags: twice the lag of that dip misses the true period by up
// to a sample, so its d' alone looked no better and the tones read an octave
// high (G3, B3 and C4 at 44.1 kHz).
TEST (PitchDetectorTracking, AHalfPeriodDipBetweenTwoLagsStillFindsTheTruePeriod)
{
    constexpr double rate = 44100.0;
    const auto noiseGain = std::pow (10.0, -39.0 / 20.0);

    for (const auto hz : { 196.0, 246.94, 261.63 })
    {
        const auto clean = evenHeavyTone (hz, rate);
        for (const auto noisy : { false, true })
        {
            SCOPED_TRACE (juce::String (hz) + (noisy ? " Hz, noisy" : " Hz, clean"));
            const auto signal = noisy ? withNoise (clean, noiseGain * rmsOf (clean, rate)) : clean;
            PitchDetector detector (settingsAt (rate));
            const auto hop = detector.getGeometry().hop;
            expectTracked (feed (detector, signal, 0.6, rate, hop), hz, (int) (0.2 * rate) / hop, 25.0);
        }
    }
}

// A tone with strong even and weak odd harmonics dips first at half its
// period; the correction hands that dip's probability to the true period,
// whose difference is smaller, and moves nothing when switched off.
TEST (ProbabilisticYinTest, OctaveCorrectionMovesAHalfPeriodDipToTheTruePeriod)
{
    constexpr double rate = 48000.0, fundamental = 70.0;
    constexpr double period = rate / fundamental; // 685.7 samples
    const auto evenHeavy = evenHeavyTone (fundamental, rate);

    for (const auto correction : { true, false })
    {
        SCOPED_TRACE (correction ? "octave correction on" : "octave correction off");
        auto settings = settingsAt (rate);
        settings.octaveCorrection = correction;
        const auto geometry = PitchFrameGeometry::from (settings);
        ProbabilisticYin yin (settings, geometry);
        const auto frame = render (evenHeavy, geometry.windowLength, 5000);
        const auto voiced = yin.analyse (frame.data());

        const auto& p = yin.getLagProbabilities();
        const auto mostLikely = (int) (std::max_element (p.begin(), p.end()) - p.begin());
        EXPECT_NEAR (mostLikely, correction ? period : period / 2.0, 1.0);
        EXPECT_GT (p[(size_t) mostLikely], 0.5f * voiced);
        EXPECT_NEAR (std::accumulate (p.begin(), p.end(), 0.0f), voiced, 1.0e-4f); // moved, never lost
    }
}

TEST (PitchDetectorTracking, SilenceAndQuietTonesReportNoPitch)
{
    for (const auto& signal : { Signal ([] (long long) { return 0.0f; }), sine (220.0, 44100.0, 0.005) })
    {
        PitchDetector detector (settingsAt (44100.0));
        for (const auto& result : feed (detector, signal, 0.5, 44100.0))
            EXPECT_EQ (result.pitchHz, 0.0f);
    }
}

// A worker that has fallen behind hands over four blocks at once; the oldest
// of their frames is no longer in the ring, but the newer ones must still be
// analysed rather than the whole call being given up.
TEST (PitchDetectorFraming, OneCallOfFourBlocksAnalysesItsFormableFrames)
{
    constexpr double rate = 44100.0;
    constexpr int fourBlocks = 4 * 512;
    PitchDetector detector (settingsAt (rate));
    const auto samples = render (sine (220.0, rate), 40 * fourBlocks);

    detector.process (samples.data(), fourBlocks);
    EXPECT_EQ (detector.getFramesAnalysedSinceReset(), 1); // only the newest frame fits 2048 samples

    for (int call = 1; call < 40; ++call)
    {
        const auto before = detector.getFramesAnalysedSinceReset();
        detector.process (samples.data() + call * fourBlocks, fourBlocks);
        // Four hops end in the call; the oldest needs 3088 samples of a 2719-sample ring.
        ASSERT_EQ (detector.getFramesAnalysedSinceReset() - before, 3) << "call " << call;
    }

    EXPECT_NEAR (cents (detector.getResult().pitchHz, 220.0), 0.0, 10.0);
    EXPECT_GT (detector.getResult().probability, 0.45f);
}

TEST (PitchDetectorFraming, ResetReturnsToTheInitialState)
{
    constexpr double rate = 44100.0;
    PitchDetector fresh (settingsAt (rate)), reused (settingsAt (rate));
    feed (reused, sawtooth (330.0, rate), 0.5, rate, 700);
    reused.reset();

    EXPECT_EQ (reused.getSamplesHeld(), 0);
    EXPECT_EQ (reused.getResult().pitchHz, 0.0f);

    const auto signal = sawtooth (150.0, rate);
    const auto expected = feed (fresh, signal, 0.5, rate);
    const auto actual = feed (reused, signal, 0.5, rate);

    ASSERT_EQ (actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ (actual[i].pitchHz, expected[i].pitchHz) << i;
        EXPECT_EQ (actual[i].probability, expected[i].probability) << i;
        EXPECT_EQ (actual[i].rms, expected[i].rms) << i;
    }
}

TEST (PitchDetectorFraming, ProcessDoesNotAllocate)
{
    constexpr double rate = 48000.0;
    PitchDetector detector (settingsAt (rate));
    const auto samples = render (withNoise (sawtooth (200.0, rate), 0.05), 8192);

    EXPECT_FALSE (testing_support::allocatesDuring ([&]
    {
        for (int start = 0; start + 512 <= (int) samples.size(); start += 512)
            detector.process (samples.data() + start, 512);
    }));
    EXPECT_GT (detector.getFramesAnalysedSinceReset(), 0);
}


