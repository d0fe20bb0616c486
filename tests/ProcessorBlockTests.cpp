/*
 * Tests of the processor's block handling, built on PreparedProcessor from the test helpers, whose
 * run method feeds blocks made by a generator of channel and sample index. The local helpers make
 * input that can be regenerated exactly: noiseSample hashes channel and index into a value, sine
 * evaluates a tone at an absolute index, and makeInput fills a buffer from the noise. The tests
 * cover dry and wet mix, output gain, both bypass paths, meters, analysis decimation and channel
 * averaging, the waveform ring an editor reads, repeatable offline runs, transport restarts and
 * unusual block sizes.
 */
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <limits>
#include <random>

using testing_support::PreparedProcessor;
using testing_support::setParameter;

namespace
{
// The result is the low 16 bits of the mixed value, scaled by (x & 0xffff) / 32768 - 1 into -1 ..
// 1 - 1/32768: 0 maps to -1 and 32768 to 0. The same channel and index always give the same value,
// so a test can rebuild an input bit for bit.
float noiseSample (int channel, long long index)
{
    // Deterministic pseudo-noise, different per channel.
    auto x = (unsigned) (index * 2654435761u + (unsigned) channel * 40503u);
    // Shifting high bits down before and after the multiply lets the kept low 16 bits depend on
    // the whole index and channel.
    x ^= x >> 13;
    x *= 0x5bd1e995u;
    x ^= x >> 15;
    return (float) (x & 0xffff) / 32768.0f - 1.0f;
}

// Takes the absolute sample index, so a tone stays continuous across consecutive blocks; the phase
// is worked out in double before the cast to float.
float sine (double frequency, double rate, long long index, float amplitude = 0.5f)
{
    return amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * (double) index / rate);
}

// start is the index of the first sample, so successive calls with start advancing by the block
// size continue one noise signal.
juce::AudioBuffer<float> makeInput (int channels, int samples, long long start)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    testing_support::fill (buffer, start, noiseSample);
    return buffer;
}
// Starts its own indices at 0 and calls processBlock directly, bypassing run; ASSERT_EQ stops at
// the first sample that differs and reports the block.
void expectBlocksPassUnchanged (PreparedProcessor& p, int numBlocks)
{
    for (int b = 0; b < numBlocks; ++b)
    {
        auto buffer = makeInput (p.channels, p.blockSize, b * p.blockSize);
        // processBlock works in place, so the input is copied before the call and compared against
        // afterwards.
        const auto input = buffer;
        p.processor.processBlock (buffer, p.midi);

        for (int ch = 0; ch < p.channels; ++ch)
            for (int i = 0; i < p.blockSize; ++i)
                ASSERT_EQ (buffer.getSample (ch, i), input.getSample (ch, i)) << "block " << b;
    }
}
} // namespace

TEST (ProcessorBlock, ZeroMixPassesInputSampleForSample)
{
    PreparedProcessor p (48000.0, 256);
    setParameter (p.processor, "eqMix", 0.0f);
    expectBlocksPassUnchanged (p, 4);

    // With the wet path at zero, the analysis reports no fundamental, and the display holds 0.
    EXPECT_EQ (p.processor.display.fundamentalHz.load(), 0.0f);
}

TEST (ProcessorBlock, ZeroMixAppliesOutputGain)
{
    PreparedProcessor p (48000.0, 64);
    setParameter (p.processor, "outputGain", -6.0f);
    auto buffer = makeInput (2, 64, 0);
    const auto input = buffer;
    p.processor.processBlock (buffer, p.midi);

    // -6 dB as a linear factor, 10^(-6/20), about 0.501; channel 1 is checked within float
    // tolerance, not bit exactly.
    const auto gain = std::pow (10.0f, -6.0f / 20.0f);
    for (int i = 0; i < 64; ++i)
        EXPECT_FLOAT_EQ (buffer.getSample (1, i), input.getSample (1, i) * gain);
}

TEST (ProcessorBlock, FullMixOnSilenceIsSilentAndReadsTheFloor)
{
    PreparedProcessor p (44100.0, 512);
    setParameter (p.processor, "eqMix", 100.0f);
    // Twenty blocks of exact zeros at full mix must give an output of magnitude exactly zero.
    const auto out = p.run (20, [] (int, long long) { return 0.0f; });

    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (out.getMagnitude (ch, 0, out.getNumSamples()), 0.0f);

    // Every channel of both the input and the output meters must sit at the -100 dB floor.
    for (const auto* levels : { &p.processor.display.inputLevelDb, &p.processor.display.outputLevelDb })
        for (const auto& level : *levels)
            EXPECT_EQ (level.load(), -100.0f);
}

TEST (ProcessorBlock, BypassPassesInputAndFreezesMeters)
{
    PreparedProcessor p (48000.0, 128);
    setParameter (p.processor, "eqMix", 100.0f);
    setParameter (p.processor, "outputGain", 6.0f);
    p.run (10, [] (int, long long i) { return sine (1000.0, 48000.0, i); });

    // The first bypassed block crossfades into the bypass; from then on the
    // input passes untouched.
    setParameter (p.processor, "bypass", 1.0f);
    p.run (1, [] (int, long long i) { return sine (1000.0, 48000.0, i); });
    const auto inputLevel = p.processor.display.inputLevelDb[0].load();
    const auto outputLevel = p.processor.display.outputLevelDb[1].load();
    // A 0.5 sine peaks near -6 dB, so a reading above -10 dB shows the tone registered before the
    // bypass took hold.
    EXPECT_GT (inputLevel, -10.0f);

    // These blocks carry noise from index 0, not the tone, so meters that still match the captured
    // values afterwards were not updated during bypass.
    expectBlocksPassUnchanged (p, 5);

    EXPECT_TRUE (p.processor.display.isBypassed.load());
    EXPECT_EQ (p.processor.display.inputLevelDb[0].load(), inputLevel);
    EXPECT_EQ (p.processor.display.outputLevelDb[1].load(), outputLevel);
    // While bypassed, no fundamental is shown.
    EXPECT_EQ (p.processor.display.fundamentalHz.load(), 0.0f);
}

TEST (ProcessorBlock, HostBypassClearsHarmonicDisplayAndPassesAudio)
{
    PreparedProcessor p (48000.0, 64);
    auto buffer = makeInput (2, 64, 0);
    const auto input = buffer;
    // The host's bypass entry point must set the same bypass flag the display reads and leave
    // channel 0 unchanged.
    p.processor.processBlockBypassed (buffer, p.midi);

    EXPECT_TRUE (p.processor.display.isBypassed.load());
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ (buffer.getSample (0, i), input.getSample (0, i));
}

TEST (ProcessorBlock, AnalysisDecimationFollowsTheSampleRate)
{
    // Rates up to 48 kHz are analysed sample by sample, 88.2 and 96 kHz at every second sample,
    // 192 kHz at every fourth, and 22.05 kHz at every sample.
    const std::pair<double, int> cases[] { { 44100.0, 1 }, { 48000.0, 1 }, { 88200.0, 2 },
                                           { 96000.0, 2 }, { 192000.0, 4 }, { 22050.0, 1 } };
    for (const auto& [rate, factor] : cases)
    {
        AudioProcessor processor;
        processor.prepareToPlay (rate, 512);
        EXPECT_EQ (processor.getAnalysisDecimation(), factor) << rate;
    }
}

TEST (ProcessorBlock, AnalysisHearsTheAverageOfTheChannels)
{
    // A tone in the first channel only: the analysis signal is the channel
    // average, so its level is the tone's divided by the channel count, at
    // rates taken sample by sample and at rates that are decimated.
    const struct { double rate; int channels; } cases[] { { 44100.0, 2 }, { 48000.0, 2 }, { 48000.0, 1 },
                                                         { 96000.0, 2 }, { 192000.0, 1 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.rate) + " Hz, " + std::to_string (c.channels) + " channels");
        PreparedProcessor p (c.rate, 480, c.channels);
        // Offline, the processor waits for the pitch analysis, so getLatestRms reflects the audio
        // fed in rather than whatever the worker has reached.
        p.processor.setNonRealtime (true);
        setParameter (p.processor, "eqMix", 100.0f);
        // Half a second of audio in blocks of 480, truncated: 50 blocks at 48 kHz, 45 at 44.1 kHz,
        // 200 at 192 kHz.
        p.run ((int) (c.rate * 0.5 / 480), [&] (int ch, long long i) { return ch == 0 ? sine (220.0, c.rate, i, 0.8f) : 0.0f; });

        // A sine's RMS is its amplitude over sqrt 2; for 0.8 in one of two channels, 0.4 / 1.414
        // is about 0.283, with 2 % allowed either way.
        const auto expectedRms = 0.8f / (float) c.channels / std::sqrt (2.0f);
        EXPECT_NEAR (p.processor.getPitchWorker()->getLatestRms(), expectedRms, expectedRms * 0.02f);
    }
}

TEST (ProcessorBlock, WaveformRingMovesOnlyWhileAnEditorIsOpen)
{
    PreparedProcessor p (48000.0, 256);
    setParameter (p.processor, "eqMix", 100.0f);
    // Opposite channels: the stages treat both alike, so the wet channel
    // average the ring receives is exactly 0.
    const auto opposite = [] (int ch, long long i) { return (ch == 0 ? 1.0f : -1.0f) * sine (1000.0, 48000.0, i); };

    p.run (3, opposite);
    // With no editor open, nothing is queued.
    EXPECT_EQ (p.processor.waveform.getNumReady(), 0);

    p.processor.waveform.openEditorCount = 1;
    p.run (2, opposite);
    // Two blocks of 256 at 48 kHz queue 512 values, one per sample.
    EXPECT_EQ (p.processor.waveform.getNumReady(), 512);

    std::vector<float> values (600, 1.0f);
    // pop asks for 600 but returns only the 512 that are ready.
    EXPECT_EQ (p.processor.waveform.pop (values.data(), 600), 512);
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ (values[(size_t) i], 0.0f) << i;

    // Equal channels: the ring carries the (filtered) tone itself.
    p.run (4, [] (int, long long i) { return sine (1000.0, 48000.0, i); });
    // Four more blocks make 1024 ready, so the full 600 come back.
    EXPECT_EQ (p.processor.waveform.pop (values.data(), 600), 600);
    // A peak above 0.3 from a 0.5 sine shows the tone reached the ring largely intact.
    EXPECT_GT (*std::max_element (values.begin(), values.end()), 0.3f);
}

TEST (ProcessorBlock, FullWaveformRingDropsNewValuesAndKeepsUnreadOnes)
{
    PreparedProcessor p (48000.0, 4096);
    setParameter (p.processor, "eqMix", 100.0f);
    p.processor.waveform.openEditorCount = 1;
    // Thirty blocks of 4096 offer 122880 values, far more than the ring holds, with nobody
    // reading.
    p.run (30, [] (int, long long i) { return (float) (i % 7) * 0.01f; });

    // The ring holds at most one less than its capacity; the values beyond that are dropped.
    EXPECT_EQ (p.processor.waveform.getNumReady(), WaveformFeed::capacity - 1);
    float first = -1.0f;
    p.processor.waveform.pop (&first, 1);
    // The input at index 0 is 0 * 0.01, so reading 0 first shows the earliest value is still the
    // head.
    EXPECT_FLOAT_EQ (first, 0.0f); // the oldest value was not overwritten
}

TEST (ProcessorBlock, MonoLayoutShowsEqualMetersOnBothSides)
{
    // One input channel, yet both entries of each meter array are filled.
    PreparedProcessor p (48000.0, 256, 1);
    setParameter (p.processor, "eqMix", 50.0f);
    p.run (5, [] (int, long long i) { return sine (440.0, 48000.0, i); });

    EXPECT_GT (p.processor.display.inputLevelDb[0].load(), -20.0f);
    // In mono the second meter entry mirrors the first exactly.
    EXPECT_EQ (p.processor.display.inputLevelDb[0].load(), p.processor.display.inputLevelDb[1].load());
    EXPECT_EQ (p.processor.display.outputLevelDb[0].load(), p.processor.display.outputLevelDb[1].load());
}

TEST (ProcessorBlock, MeterFollowsPeakWithAttackAndRelease)
{
    // At 48 kHz, 480 samples make 10 ms blocks.
    PreparedProcessor p (48000.0, 480); // 100 blocks per second
    setParameter (p.processor, "eqMix", 100.0f);
    p.run (50, [] (int, long long) { return 0.5f; });
    // A constant 0.5 peaks at 20 log10 0.5, which is -6.02 dB.
    EXPECT_NEAR (p.processor.display.inputLevelDb[0].load(), -6.02f, 0.05f);

    // 800 ms release at block rate: after 80 blocks the envelope has fallen by 1/e.
    p.run (80, [] (int, long long) { return 0.0f; });
    // A fall by 1/e is 20 log10 (1/e), or -8.686 dB, so the expected reading is about -14.71 dB
    // after 80 blocks of 10 ms, one 800 ms time constant.
    EXPECT_NEAR (p.processor.display.inputLevelDb[0].load(), -6.02f - 8.686f, 0.1f);
}

TEST (ProcessorBlock, MetersRecoverFromANonFiniteSample)
{
    PreparedProcessor p (48000.0, 128);
    setParameter (p.processor, "eqMix", 100.0f);
    p.run (4, [] (int, long long i) { return sine (440.0, 48000.0, i); });
    // One block holding a single infinite sample among zeros.
    p.run (1, [] (int, long long i) { return i == 130 ? std::numeric_limits<float>::infinity() : 0.0f; });
    p.run (10, [] (int, long long i) { return sine (440.0, 48000.0, i); });

    for (const auto* levels : { &p.processor.display.inputLevelDb, &p.processor.display.outputLevelDb })
        for (const auto& level : *levels)
        {
            // After ten blocks of tone, every meter must be finite again and back above -20 dB.
            EXPECT_TRUE (std::isfinite (level.load()));
            EXPECT_GT (level.load(), -20.0f);
        }
}

TEST (ProcessorBlock, OfflineRunsAreRepeatable)
{
    // Offline the processor waits for the pitch analysis, so the detected
    // pitch, and with it the output, does not depend on thread timing.
    const auto tone = [] (int, long long i)
    {
        // Ten harmonics of 196 Hz, each at 0.3 / k.
        float sum = 0.0f;
        for (int k = 1; k <= 10; ++k)
            sum += sine (196.0 * k, 44100.0, i, 0.3f / (float) k);
        return sum;
    };

    std::vector<float> pitches[2];
    juce::AudioBuffer<float> outputs[2];

    for (int run = 0; run < 2; ++run)
    {
        PreparedProcessor p (44100.0, 64);
        p.processor.setNonRealtime (true);
        setParameter (p.processor, "eqMix", 100.0f);
        // Room for all 200 blocks of 64 samples, 12800 per channel.
        outputs[run].setSize (2, 64 * 200);

        for (int b = 0; b < 200; ++b)
        {
            const auto block = p.run (1, tone);
            for (int ch = 0; ch < 2; ++ch)
                outputs[run].copyFrom (ch, b * 64, block, ch, 0, 64);
            // The detected pitch is recorded after each block, so the two runs are compared block
            // by block.
            pitches[run].push_back (p.processor.getDetectedPitchHz());
        }
    }

    EXPECT_EQ (pitches[0], pitches[1]);
    // 0.6 % of 196 Hz is about 1.18 Hz, or 1200 log2 1.006, about 10.4 cents.
    EXPECT_NEAR (pitches[0].back(), 196.0f, 196.0f * 0.006f); // within 10 cents
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < outputs[0].getNumSamples(); ++i)
            ASSERT_EQ (outputs[0].getSample (ch, i), outputs[1].getSample (ch, i));
}

TEST (ProcessorBlock, TransportStartResetsTheEngineOnce)
{
    // After a restart of the transport the processor behaves like a freshly
    // prepared one; without a restart it carries its state on.
    const auto generator = [] (int ch, long long i) { return 0.3f * noiseSample (ch, i) + sine (110.0, 48000.0, i); };

    PreparedProcessor running (48000.0, 512);
    setParameter (running.processor, "eqMix", 100.0f);
    running.run (20, generator);
    // Three blocks with the transport stopped; then it plays again from position 0, so both
    // processors see the same generator indices and transport state from here on.
    running.playHead.playing = false;
    running.run (3, generator);
    running.playHead.playing = true;
    running.position = 0;

    PreparedProcessor fresh (48000.0, 512);
    setParameter (fresh.processor, "eqMix", 100.0f);

    for (int b = 0; b < 3; ++b)
    {
        // Each of the three blocks must match the fresh processor's output bit for bit.
        const auto a = running.run (1, generator);
        const auto f = fresh.run (1, generator);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ (a.getSample (ch, i), f.getSample (ch, i)) << "block " << b;
    }
}

TEST (ProcessorBlock, UnusualBlocksDoNotCrash)
{
    PreparedProcessor p (48000.0, 64);
    setParameter (p.processor, "eqMix", 100.0f);
    p.processor.waveform.openEditorCount = 1;
    juce::MidiBuffer midi;

    // Sizes from a single sample up to 20000, far beyond the prepared 64, with the waveform ring
    // open; every output sample must be finite.
    for (const auto size : { 1, 1, 64, 5000, 3, 20000 })
    {
        auto buffer = makeInput (2, size, 0);
        p.processor.processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < size; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
    }

    // A buffer with no channels and one with no samples must simply return.
    juce::AudioBuffer<float> noChannels (0, 128);
    p.processor.processBlock (noChannels, midi);
    juce::AudioBuffer<float> empty (2, 0);
    p.processor.processBlock (empty, midi);
}

TEST (ProcessorBlock, ABlockLargerThanPromisedGoesThroughInPromisedPieces)
{
    // With the transport stopped nothing depends on how the host cut the
    // blocks but the wet path, which must see the promised size at most.
    constexpr int promised = 256, pieces = 5;
    PreparedProcessor oversized (48000.0, promised), regular (48000.0, promised);
    for (auto* p : { &oversized, &regular })
    {
        setParameter (p->processor, "eqMix", 125.0f);
        // With the transport stopped, how the host cuts the blocks affects only the wet path.
        p->playHead.playing = false;
        p->processor.waveform.openEditorCount = 1;
    }

    const auto generator = [] (int ch, long long i) { return sine (5500.0, 48000.0, i) + 0.2f * noiseSample (ch, i); };
    // One warm-up block of the same generator for each processor, so both enter the comparison in
    // the same state.
    regular.run (1, generator);
    oversized.run (1, generator);

    // 5 * 256 - 7 = 1273 samples: four pieces of 256 and a last one of 249.
    juce::AudioBuffer<float> large (2, promised * pieces - 7);
    testing_support::fill (large, promised, generator);
    // Processing the oversized block must not allocate memory, as reported by the helper.
    EXPECT_FALSE (testing_support::allocatesDuring ([&] { oversized.processor.processBlock (large, oversized.midi); }));

    for (int start = 0; start < large.getNumSamples(); start += promised)
    {
        // jmin gives full 256-sample pieces and a final piece of 249.
        juce::AudioBuffer<float> block (2, juce::jmin (promised, large.getNumSamples() - start));
        // Each piece starts at the same generator index as its slice of the large buffer, so the
        // two paths get identical samples.
        testing_support::fill (block, promised + start, generator);
        regular.processor.processBlock (block, regular.midi);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < block.getNumSamples(); ++i)
                ASSERT_EQ (large.getSample (ch, start + i), block.getSample (ch, i)) << "sample " << start + i;
    }
}
