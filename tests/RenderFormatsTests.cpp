// The renderer's file formats, driven through its command line: what it
// writes reads back as it was meant, and 16-bit results are dithered.

#include "RenderTestSupport.h"
#include "render/TpdfDither.h"

#include <gtest/gtest.h>

#include <sndfile.h>

using namespace testing_support;

namespace
{
// The fixture adds nothing to its base; the tests write their inputs and outputs in its `folder`.
class RenderFormats : public TestWithTemporaryFolder {};

constexpr double rate = 48000.0;
// Together with rate this is one second of signal, so the lossy window from sample 4800 starts a
// tenth of a second in.
constexpr int length = 48000;

/** Renders input at mix 0 (the output is the input) with the extra arguments. */
ReadAudio renderUntouched (const juce::File& input, const juce::File& output, const juce::StringArray& extra = {})
{
    // The input, output and mix arguments come first, and each case's extra flags are appended
    // after them.
    juce::StringArray args { input.getFullPathName(), "-o", output.getFullPathName(), "--mix", "0" };
    args.addArray (extra);
    const auto result = runRenderer (args);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros only compile in functions returning
    // void; the output text is printed with the failure.
    EXPECT_EQ (result.exitCode, 0) << result.output;
    return readAudioFile (output);
}
} // namespace

TEST_F (RenderFormats, EveryWrittenFormatReadsBackWithinItsPrecision)
{
    const auto input = folder.getChildFile ("in.wav");
    const auto signal = sines (2, length, rate);
    // Every case below renders from this one stereo WAV at rate.
    writeAudioFile (input, signal, { AudioFileFormat::wav, 0, rate, 2 });

    struct Case
    {
        const char* file;
        juce::StringArray extra;
        // Ignored for lossy cases; a value of 0 demands a bit-exact round trip.
        float maximumError; // per sample, for lossless formats
        bool lossy;
    };
    // Integers: half a step of rounding, and at 16 bits the dither's one step.
    const float step16 = 1.0f / 32768.0f, step24 = 1.0f / 8388608.0f;
    // The extension picks the container; with no --bits, FLAC is checked at 24-bit precision and
    // WAV and AIFF at float precision. For pcm16 the bound is 1.5 × 2^-15, about 4.6e-5.
    const Case cases[] {
        { "float.wav", {}, 0.0f, false },
        { "pcm24.wav", { "--bits", "24" }, 0.5f * step24, false },
        { "pcm16.wav", { "--bits", "16" }, 1.5f * step16, false },
        { "float.aiff", {}, 0.0f, false },
        { "pcm24.aif", { "--bits", "24" }, 0.5f * step24, false },
        { "pcm24.flac", {}, 0.5f * step24, false },
        { "pcm16.flac", { "--bits", "16" }, 1.5f * step16, false },
        { "vorbis.ogg", {}, 0.0f, true },
        { "voice.opus", {}, 0.0f, true },
        { "song.mp3", {}, 0.0f, true },
    };

    for (const auto& c : cases)
    {
        // Each failure below then names the file it came from.
        SCOPED_TRACE (c.file);
        const auto output = folder.getChildFile (c.file);
        const auto rendered = renderUntouched (input, output, c.extra);

        ASSERT_EQ (rendered.samples.getNumChannels(), 2);
        // Compared exactly: the rate must carry over unchanged, with no resampling.
        EXPECT_EQ (rendered.sampleRate, rate);

        if (c.lossy)
        {
            // Encoders add their own delay and padding; the level carries through.
            EXPECT_NEAR (rendered.samples.getNumSamples(), length, 2048);
            for (int ch = 0; ch < 2; ++ch)
                EXPECT_NEAR (rmsDb (rendered.samples, ch, 4800, 38400), rmsDb (signal, ch, 4800, 38400), 0.5);
            continue;
        }

        // ASSERT, because the loop below reads up to `length` samples from the rendered buffer.
        ASSERT_EQ (rendered.samples.getNumSamples(), length);
        float error = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < length; ++i)
                error = std::max (error, std::abs (rendered.samples.getSample (ch, i) - signal.getSample (ch, i)));
        // The factor leaves a sliver of float slack above the bound; the float cases have a bound
        // of 0, so they must stay 0.
        EXPECT_LE (error, c.maximumError * 1.0001f);
    }
}

TEST_F (RenderFormats, OnlyAReductionToSixteenBitsIsDithered)
{
    // A level of 0.3 of a 16-bit step (which is exact in 24 bits): rounded
    // plainly to 16 bits it would vanish; dithered, it survives on average.
    const auto level = 77.0f / 8388608.0f;
    // A mono, constant signal, so any sample that differs from `level` was changed by the writer.
    juce::AudioBuffer<float> quiet (1, length);
    for (int i = 0; i < length; ++i)
        quiet.setSample (0, i, level);

    const auto input = folder.getChildFile ("quiet.wav");
    writeAudioFile (input, quiet, { AudioFileFormat::wav, 0, rate, 1 });

    struct Case
    {
        const char* file;
        juce::StringArray extra;
        bool dithered;
    };
    // The float and 24-bit cases store the level exactly, so every sample must equal it. The
    // 16-bit cases cannot store it, and rounding plainly would turn every sample into 0.
    const Case cases[] {
        { "float.wav", {}, false },
        { "pcm24.wav", { "--bits", "24" }, false },
        { "pcm24.flac", {}, false },
        { "pcm16.wav", { "--bits", "16" }, true },
        { "pcm16.flac", { "--bits", "16" }, true },
        { "pcm16.aiff", { "--bits", "16" }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        const auto rendered = renderUntouched (input, folder.getChildFile (c.file), c.extra);
        ASSERT_EQ (rendered.samples.getNumSamples(), length);

        const auto* samples = rendered.samples.getReadPointer (0);
        // juce::exactlyEqual compares the floats exactly, as intended, without a float-equality
        // warning.
        const auto differing = std::count_if (samples, samples + length, [level] (float s) { return ! juce::exactlyEqual (s, level); });

        if (! c.dithered)
        {
            EXPECT_EQ (differing, 0);
            continue;
        }

        double sum = 0.0;
        for (int i = 0; i < length; ++i)
        {
            const auto steps = samples[i] * 32768.0f;
            // Each sample, counted in 16-bit steps (1/32768), must be a whole number of steps.
            ASSERT_EQ (steps, std::round (steps)) << "on the 16-bit grid";
            ASSERT_LE (std::abs (steps), 2.0f) << "within the dither's reach";
            sum += steps;
        }
        // 77/256 of a step is about 0.3008, so the mean over 48000 samples must land within 0.02
        // of 0.3.
        EXPECT_NEAR (sum / length, 0.3, 0.02) << "the level below one step survives as an average";
    }
}

TEST (TpdfDither, IsTriangularOverTwoStepsAndRepeatsFromItsSeed)
{
    constexpr int count = 200000;
    juce::AudioBuffer<float> first (2, count), second (2, count);
    // Silent buffers, so after processing they hold the dither noise and nothing else.
    first.clear();
    second.clear();

    TpdfDither dither (16);
    dither.process (juce::dsp::AudioBlock<float> (first));
    // After reset, the noise must start again from its seed.
    dither.reset();
    // In two blocks of odd sizes: the same noise as in one.
    juce::dsp::AudioBlock<float> secondBlock (second);
    dither.process (secondBlock.getSubBlock (0, 777));
    // The second half starts at sample 777 and runs to the end, so the noise has to continue
    // across the split.
    dither.process (secondBlock.getSubBlock (777));

    double sumOfSquares = 0.0;
    int nearZero = 0, nearEdge = 0;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < count; ++i)
        {
            // Identical to the last bit: one pass and the split passes draw the same sequence.
            ASSERT_EQ (first.getSample (ch, i), second.getSample (ch, i));
            const auto steps = (double) first.getSample (ch, i) * 32768.0;
            // Measured in 16-bit steps, the noise must stay strictly inside one step each way.
            ASSERT_LT (std::abs (steps), 1.0);
            sumOfSquares += steps * steps;
            nearZero += std::abs (steps) < 0.1 ? 1 : 0;
            nearEdge += std::abs (steps) > 0.9 ? 1 : 0;
        }

    // A triangle spanning -1 to 1 has variance (1 + 1 + 1)/18 = 1/6, averaged here over both
    // channels.
    EXPECT_NEAR (sumOfSquares / (2 * count), 1.0 / 6.0, 0.005) << "the variance of a triangle of two steps";
    // For a triangle, |x| < 0.1 holds for 1 − 0.9² = 19% of samples and |x| > 0.9 for 0.1² = 1%, a
    // ratio of about 19; uniform noise would give about 1.
    EXPECT_GT (nearZero, 8 * nearEdge) << "most noise near zero, little at the edges";
}

TEST_F (RenderFormats, WhatAFormatCannotStoreIsOneErrorLineAndNoFile)
{
    const auto at44 = folder.getChildFile ("at44.wav");
    // A stereo input at 44.1 kHz and a mono one at 96 kHz, for the sample rates the lossy formats
    // refuse.
    writeAudioFile (at44, sines (2, 4410, 44100.0), { AudioFileFormat::wav, 0, 44100.0, 2 });
    const auto at96 = folder.getChildFile ("at96.wav");
    writeAudioFile (at96, sines (1, 9600, 96000.0), { AudioFileFormat::wav, 0, 96000.0, 1 });

    struct Case
    {
        const char* name;
        juce::StringArray args;
        const char* says;
    };
    const Case cases[] {
        { "Opus at 44.1 kHz", { at44.getFullPathName(), "-o", folder.getChildFile ("out.opus").getFullPathName() },
          "Opus stores only 8, 12, 16, 24, 48 kHz, and the input is at 44100 Hz" },
        { "MP3 at 96 kHz", { at96.getFullPathName(), "-o", folder.getChildFile ("out.mp3").getFullPathName() }, "MP3 stores only" },
        { "bits for a lossy format", { at44.getFullPathName(), "-o", folder.getChildFile ("out.ogg").getFullPathName(), "--bits", "16" },
          "--bits is for WAV, AIFF and FLAC" },
        { "bits of another width", { at44.getFullPathName(), "--bits", "20" }, "--bits must be 16 or 24" },
        { "unknown format", { at44.getFullPathName(), "--format", "wma" }, "--format must be" },
        { "report of several inputs", { at44.getFullPathName(), at96.getFullPathName(), "-o", folder.getFullPathName(), "--report",
                                        folder.getChildFile ("r.png").getFullPathName() }, "single input" },
        { "jobs of zero", { at44.getFullPathName(), "--jobs", "0" }, "--jobs must be" },
    };

    // Counted once, after the two inputs exist, so a file left behind by any case raises the
    // count.
    const auto filesBefore = folder.findChildFiles (juce::File::findFilesAndDirectories, false).size();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto result = runRenderer (c.args);
        EXPECT_NE (result.exitCode, 0);
        EXPECT_TRUE (result.output.startsWith ("oravel-render: ")) << result.output;
        // The message must be on the first line of the output, after the program prefix.
        EXPECT_TRUE (result.output.upToFirstOccurrenceOf ("\n", false, false).contains (c.says)) << result.output;
        // Checked after every case, so a partial output that is not deleted is caught at the case
        // that left it.
        EXPECT_EQ (folder.findChildFiles (juce::File::findFilesAndDirectories, false).size(), filesBefore) << "no file left behind";
    }
}

TEST_F (RenderFormats, ReadsWhatLibsndfileReadsAndNamesResultsByTheInputsFormat)
{
    // Inputs in formats the renderer also writes, and in some it only reads.
    struct Case
    {
        const char* input;
        int format;
        int channels;
        const char* output;
    };
    // Each result is named from the input's stem. FLAC and AIFF keep their extension, both WAV
    // variants become .wav, and CAF and W64 inputs are also written as .wav.
    const Case cases[] {
        { "take.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, "take.oravel.flac" },
        { "take.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 2, "take.oravel.aiff" },
        { "extensible.wav", SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, 2, "extensible.oravel.wav" },
        { "long.wav", SF_FORMAT_RF64 | SF_FORMAT_FLOAT, 2, "long.oravel.wav" },
        { "take.caf", SF_FORMAT_CAF | SF_FORMAT_PCM_24, 2, "take.oravel.wav" },
        { "take.w64", SF_FORMAT_W64 | SF_FORMAT_PCM_16, 1, "take.oravel.wav" },
    };
    constexpr int count = 24000;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.input);
        const auto input = folder.getChildFile (c.input);
        const auto signal = sines (c.channels, count, rate);
        {
            // Zeroed first: in write mode sf_open takes the rate, channel count and format from
            // this struct.
            SF_INFO info {};
            info.samplerate = (int) rate;
            info.channels = c.channels;
            info.format = c.format;
            auto* file = sf_open (input.getFullPathName().toRawUTF8(), SFM_WRITE, &info);
            // sf_strerror(nullptr) gives the error from the open that failed.
            ASSERT_NE (file, nullptr) << sf_strerror (nullptr);
            std::vector<float> interleaved;
            // sf_writef_float takes whole frames interleaved: for stereo, element 0 is channel 0
            // of frame 0 and element 1 is channel 1 of frame 0.
            for (int i = 0; i < count; ++i)
                for (int ch = 0; ch < c.channels; ++ch)
                    interleaved.push_back (signal.getSample (ch, i));
            EXPECT_EQ (sf_writef_float (file, interleaved.data(), count), count);
            // Closed before the renderer runs, so the header and all the samples are on disk.
            sf_close (file);
        }

        // No -o, so the renderer picks the output name and folder itself.
        const auto result = runRenderer ({ input.getFullPathName(), "--mix", "0" });
        ASSERT_EQ (result.exitCode, 0) << result.output;
        const auto output = folder.getChildFile (c.output);
        // The last line of output must end with the arrow and the full path of the expected
        // result.
        EXPECT_TRUE (result.output.trim().endsWith ("-> " + output.getFullPathName())) << result.output;

        const auto rendered = readAudioFile (output);
        ASSERT_EQ (rendered.samples.getNumChannels(), c.channels);
        ASSERT_EQ (rendered.samples.getNumSamples(), count);
        for (int ch = 0; ch < c.channels; ++ch)
            EXPECT_NEAR (rendered.samples.getMagnitude (ch, 0, count), signal.getMagnitude (ch, 0, count), 1.0f / 32768.0f);
    }
}
