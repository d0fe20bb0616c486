/*
 * Drives the waveform ring and the editor's band analysis from two threads at once. In the first
 * test a writer thread pushes counting values while the main thread pops them, which checks order
 * and that no value is repeated. In the second the processor renders on its own thread while
 * BandAnalysis drains the processor's waveform and display every few milliseconds. Each test
 * drains one last time after joining the writer, so the ring is empty at the end.
 */
#include "support/TestHelpers.h"
#include "editor/frame/BandAnalysis.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using namespace testing_support;

// The ring between the audio thread and the editor's frames, with both sides
// running at once. Run under ThreadSanitizer by scripts/test.sh --tsan.

TEST (WaveformRingThreads, ReaderSeesEachValueOnceInOrderWhileTheWriterDropsWhatDoesNotFit)
{
    WaveformFeed feed;
    constexpr int numBlocks = 400, blockSize = 1024;
    std::atomic<bool> writerDone { false };

    // Counting values (exact in float up to 2^24): any overwrite of an unread
    // value or any repeat shows as a step back.
    std::thread writer ([&]
    {
        juce::AudioBuffer<float> block (1, blockSize);
        float next = 0.0f;

        // 400 blocks of 1024 count up to 409599, well within the range where float holds every
        // integer.
        for (int b = 0; b < numBlocks; ++b)
        {
            for (int i = 0; i < blockSize; ++i)
                block.setSample (0, i, next + (float) i);

            next += (float) blockSize;
            feed.pushChannelAverage (block, blockSize);
        }

        writerDone = true;
    });

    std::vector<float> chunk (BandAnalysis::maximumChunk);
    // Starting below zero lets the first value, 0, pass the strictly-greater check.
    float last = -1.0f;
    long long numRead = 0;
    auto inOrder = true;

    const auto readAll = [&]
    {
        for (;;)
        {
            const auto n = feed.pop (chunk.data(), (int) chunk.size());
            if (n < 1)
                return;

            for (int i = 0; i < n; ++i)
            {
                // Strictly greater catches a repeated value and also an older value read after a
                // newer one, which is how an overwrite of unread data would show.
                inOrder = inOrder && chunk[(size_t) i] > last;
                last = chunk[(size_t) i];
            }

            numRead += n;
        }
    };

    while (! writerDone)
    {
        readAll();
        std::this_thread::yield();
    }

    writer.join();
    readAll();

    EXPECT_TRUE (inOrder);
    EXPECT_GT (numRead, 0);
    // Fewer values than were written is allowed, because the writer drops what does not fit, but
    // never more.
    EXPECT_LE (numRead, (long long) numBlocks * blockSize);
    EXPECT_EQ (feed.getNumReady(), 0);
}

TEST (WaveformRingThreads, FramesDrainWhileTheAudioThreadWrites)
{
    PreparedProcessor p (48000.0, 512);
    setParameter (p.processor, "eqMix", 100.0f);
    // Set to one so the processor runs as if one editor were open.
    p.processor.waveform.openEditorCount = 1;
    std::atomic<bool> audioDone { false };

    std::thread audio ([&]
    {
        p.run (600, [] (int, long long i) { return 0.5f * (float) std::sin (0.0577 * (double) i); });
        audioDone = true;
    });

    BandAnalysis analysis;
    while (! audioDone)
    {
        // The rate the audio thread publishes is read again before each drain, so the analysis
        // always uses the current value.
        analysis.followSampleRate (p.processor.waveform.waveformSampleRate);
        analysis.drain (p.processor.waveform, p.processor.display);
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }

    audio.join();
    analysis.drain (p.processor.waveform, p.processor.display);

    EXPECT_EQ (p.processor.waveform.getNumReady(), 0);
    for (auto level : analysis.getBandLevelsDb())
        EXPECT_TRUE (std::isfinite (level));
}
