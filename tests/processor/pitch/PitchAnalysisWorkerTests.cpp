#include "support/PitchTestSignals.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace testing_support;
using testing_support::PreparedProcessor;

namespace
{
constexpr int workerTimeoutMs = 10000;

/** A prepared processor with the wet path on, so that the analysis is fed. */
struct AnalysedProcessor
{
    explicit AnalysedProcessor (double rate, int blockSize = 512)
        : prepared (rate, blockSize)
    {
        testing_support::setParameter (prepared.processor, "eqMix", 100.0f);
    }

    const PitchAnalysisWorker& worker() const { return *prepared.processor.getPitchWorker(); }

    /** Runs blocks one at a time, letting the worker catch up after each, so
        the analysis sees exactly what a worker that keeps up would see. */
    void run (int blocks, const Signal& signal)
    {
        for (int b = 0; b < blocks; ++b)
        {
            prepared.run (1, [&] (int, long long n) { return signal (n); });
            ASSERT_TRUE (worker().waitUntilConsumed (workerTimeoutMs));
        }
    }

    PreparedProcessor prepared;
};
} // namespace

TEST (PitchAnalysisWorkerConfiguration, DetectorFifoAndChunkFollowTheRate)
{
    struct Case { double rate; int window, hop, minLag, maxLag, fifoCapacity, chunkSize; };
    const Case cases[] = {
        { 44100.0, 1765, 441, 22, 882, 22050, 4 * 513 },
        { 48000.0, 1921, 480, 24, 960, 24000, 4 * 513 },
        { 96000.0, 1921, 480, 24, 960, 24000, 4 * 257 }, // analysed at 48 kHz
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        const PreparedProcessor prepared (c.rate, 512);
        const auto& worker = *prepared.processor.getPitchWorker();
        const auto& g = worker.getDetector()->getGeometry();

        EXPECT_TRUE (worker.isThreadRunning());
        EXPECT_EQ (worker.getThreadName(), "TavrinOravel Pitch Analysis");
        EXPECT_EQ (g.windowLength, c.window);
        EXPECT_EQ (g.hop, c.hop);
        EXPECT_EQ (g.minLag, c.minLag);
        EXPECT_EQ (g.maxLag, c.maxLag);
        EXPECT_EQ (g.binCount, 640);
        EXPECT_EQ (worker.getFifoCapacity(), c.fifoCapacity);
        EXPECT_EQ (worker.getChunkSize(), c.chunkSize);
    }
}

TEST (PitchAnalysisWorkerTracking, TonesThroughTheProcessorSettleWithinTenCents)
{
    std::vector<TrackedTone> cases (std::begin (commonTrackedTones), std::end (commonTrackedTones));
    cases.push_back ({ "sawtooth 220 Hz at 96 kHz", 96000.0, 220.0, true });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        AnalysedProcessor analysed (c.rate);
        const auto signal = c.signal();

        // "A few hops": settled within 0.1 s, and steady from then on.
        const auto settleBlocks = (int) std::ceil (0.1 * c.rate / 512);
        analysed.run (settleBlocks, signal);

        for (int b = 0; b < 40; ++b)
        {
            analysed.run (1, signal);
            const auto& worker = analysed.worker();
            ASSERT_NEAR (cents (worker.getLatestPitchHz(), c.hz), 0.0, 10.0) << "block " << b;
            ASSERT_GT (worker.getLatestProbability(), 0.45f);
            ASSERT_GT (worker.getLatestRms(), 0.1f);
        }

        // The processor hands the result it copied to the harmonic stage.
        analysed.run (1, signal);
        EXPECT_NEAR (cents (analysed.prepared.processor.getDetectedPitchHz(), c.hz), 0.0, 10.0);
        EXPECT_GT (analysed.prepared.processor.getDetectedPitchConfidence(), 0.45f);
    }
}

// The transport decides what the analysis sees: silence reads 0, a stopped
// transport feeds nothing and keeps the last result, and starting it again
// begins from a cleared detector that keeps the first block after the start.
TEST (PitchAnalysisWorkerTracking, FollowsTheTransport)
{
    constexpr double rate = 44100.0;
    AnalysedProcessor analysed (rate);
    auto& processor = analysed.prepared.processor;
    const auto& worker = analysed.worker();

    analysed.run (20, sine (220.0, rate));
    analysed.run (20, [] (long long) { return 0.0f; });
    EXPECT_EQ (worker.getLatestPitchHz(), 0.0f);

    analysed.run (20, sawtooth (330.0, rate));
    const auto heldPitch = worker.getLatestPitchHz();
    const auto heldProbability = worker.getLatestProbability();
    ASSERT_NEAR (cents (heldPitch, 330.0), 0.0, 10.0);

    analysed.prepared.playHead.playing = false;
    const auto samplesHeld = worker.getDetector()->getSamplesHeld();
    const auto framesAnalysed = worker.getDetector()->getFramesAnalysedSinceReset();
    analysed.run (20, sine (700.0, rate));

    EXPECT_EQ (worker.getLatestPitchHz(), heldPitch);
    EXPECT_EQ (worker.getLatestProbability(), heldProbability);
    EXPECT_EQ (processor.getDetectedPitchHz(), heldPitch);
    EXPECT_EQ (worker.getDetector()->getFramesAnalysedSinceReset(), framesAnalysed);
    EXPECT_EQ (worker.getDetector()->getSamplesHeld(), samplesHeld);

    analysed.prepared.playHead.playing = true;
    analysed.run (1, sine (700.0, rate));
    EXPECT_EQ (processor.getDetectedPitchHz(), 0.0f); // copied right after the reset request
    EXPECT_EQ (worker.getLatestPitchHz(), 0.0f);      // one block forms no frame yet
    EXPECT_EQ (worker.getDetector()->getSamplesHeld(), 512);
    EXPECT_EQ (worker.getDetector()->getFramesAnalysedSinceReset(), 0);

    analysed.run (20, sine (700.0, rate));
    EXPECT_NEAR (cents (worker.getLatestPitchHz(), 700.0), 0.0, 10.0);
}

TEST (PitchAnalysisWorkerFifo, PushTakesOnlyTheFreeSpace)
{
    PitchAnalysisWorker unconfigured;
    const std::vector<float> samples (100000, 0.25f);
    EXPECT_EQ (unconfigured.push (samples.data(), 512), 0);

    PitchAnalysisWorker worker;
    worker.restart (44100.0, 513);
    // One slot always stays free; the rest of the call is dropped.
    EXPECT_EQ (worker.push (samples.data(), (int) samples.size()), worker.getFifoCapacity() - 1);
    EXPECT_TRUE (worker.waitUntilConsumed (workerTimeoutMs));

    EXPECT_FALSE (testing_support::allocatesDuring ([&] { worker.push (samples.data(), 512); }));
}

// The reset is the worker's to carry out: it consumes what was pushed before
// the request (only the worker moves the read index) and analyses what came
// after. Repeated, since the worker may be anywhere when the request comes.
TEST (PitchAnalysisWorkerFifo, ResetDropsOnlyTheSamplesPushedBeforeIt)
{
    PitchAnalysisWorker worker;
    worker.restart (44100.0, 513);
    const auto before = render (sawtooth (220.0, 44100.0), 3000);
    const std::vector<float> after (300, 0.1f);

    for (int attempt = 0; attempt < 50; ++attempt)
    {
        worker.push (before.data(), (int) before.size());
        if (attempt % 2 == 0)
        {
            ASSERT_TRUE (worker.waitUntilConsumed (workerTimeoutMs));
        }

        worker.requestReset();
        EXPECT_EQ (worker.getLatestPitchHz(), 0.0f);
        ASSERT_EQ (worker.push (after.data(), (int) after.size()), (int) after.size());

        ASSERT_TRUE (worker.waitUntilConsumed (workerTimeoutMs));
        ASSERT_EQ (worker.getDetector()->getSamplesHeld(), (int) after.size()) << "attempt " << attempt;
        ASSERT_EQ (worker.getDetector()->getFramesAnalysedSinceReset(), 0);
    }
}

// Run under ThreadSanitizer: an audio thread pushes and resets while the
// worker analyses, and the host reconfigures in between.
TEST (PitchAnalysisWorkerConcurrency, PushAndResetWhileAnalysing)
{
    constexpr double rate = 48000.0;
    PitchAnalysisWorker worker;
    const auto block = render (sawtooth (200.0, rate), 480);

    for (int configuration = 0; configuration < 3; ++configuration)
    {
        worker.restart (rate, 241);
        std::atomic<float> lastSeen { 0.0f };

        std::thread audio ([&]
        {
            for (int b = 0; b < 600; ++b)
            {
                if (b % 97 == 0)
                    worker.requestReset();
                worker.push (block.data(), (int) block.size());
                lastSeen = worker.getLatestPitchHz() + worker.getLatestProbability() + worker.getLatestRms();
                if (b % 8 == 0)
                    std::this_thread::yield();
            }
        });
        audio.join();

        ASSERT_TRUE (worker.waitUntilConsumed (workerTimeoutMs));
        EXPECT_TRUE (std::isfinite (lastSeen.load()));
        EXPECT_TRUE (std::isfinite (worker.getLatestPitchHz()));
    }
}

// The interleaving that once left a stale pitch in place after a transport
// restart: the worker finds no reset pending and analyses the old material,
// the audio thread asks for a reset meanwhile, and only then does the worker
// store its result.
TEST (PitchAnalysisWorkerHandOver, AResultStoredAfterAResetRequestIsNeverRead)
{
    PitchHandOver handOver;
    handOver.clear();
    const PitchResult oldMaterial { 220.0f, 0.9f, 0.2f }, newMaterial { 330.0f, 0.8f, 0.3f };

    handOver.publish (oldMaterial);
    EXPECT_EQ (handOver.getPitchHz(), 220.0f);

    ASSERT_FALSE (handOver.isResetPending());          // the worker goes on with the old material
    handOver.requestReset (1234);                      // the transport restarts
    EXPECT_EQ (handOver.getPitchHz(), 0.0f) << "0 at once";
    handOver.publish (oldMaterial);                    // the worker's late store
    EXPECT_EQ (handOver.getPitchHz(), 0.0f);
    EXPECT_EQ (handOver.getProbability(), 0.0f);
    EXPECT_EQ (handOver.getRms(), 0.0f);

    // A second restart before the worker gets to the first: it carries out
    // the newest request, and only results after that reset count.
    handOver.requestReset (2000);
    const auto request = handOver.getPendingReset();
    ASSERT_TRUE (request.has_value());
    EXPECT_EQ (request->fifoReadIndex, 2000);
    handOver.completeReset (request->generation);
    EXPECT_FALSE (handOver.isResetPending());
    EXPECT_EQ (handOver.getPitchHz(), 0.0f);

    handOver.publish (newMaterial);
    EXPECT_EQ (handOver.getPitchHz(), 330.0f);
    EXPECT_EQ (handOver.getProbability(), 0.8f);
    EXPECT_EQ (handOver.getRms(), 0.3f);
}
