/*
 * Exercises SpscRing, a ring of floats for one producer and one consumer. A ring of capacity N
 * holds at most N - 1 values, push and pop return how many values they moved, and push drops what
 * does not fit instead of overwriting. consume hands a reader up to two spans, split at the wrap,
 * and frees them only after the callback returns; discardUpTo drops values written before a write
 * position. Further tests check that push and pop do not allocate and that values cross threads in
 * order.
 */
#include "processor/dsp/SpscRing.h"

#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <numeric>
#include <thread>
#include <vector>

namespace
{
// count consecutive floats starting at from.
std::vector<float> counting (float from, int count)
{
    std::vector<float> values ((size_t) count);
    std::iota (values.begin(), values.end(), from);
    return values;
}

// Reads as much as the ring can hold, then shrinks the result to the count pop returned.
std::vector<float> popAll (SpscRing& ring)
{
    std::vector<float> values ((size_t) ring.getCapacity());
    values.resize ((size_t) ring.pop (values.data(), (int) values.size()));
    return values;
}
} // namespace

TEST (SpscRing, KeepsOneSlotFreeAndDropsWhatDoesNotFit)
{
    SpscRing ring (8);
    // Ten values into capacity 8: seven fit, the last three are dropped.
    EXPECT_EQ (ring.push (counting (0.0f, 10).data(), 10), 7);
    EXPECT_EQ (ring.getNumReady(), 7);
    EXPECT_EQ (ring.getFreeSpace(), 0);
    EXPECT_EQ (popAll (ring), counting (0.0f, 7)); // the unread values were not overwritten

    // A default-constructed ring accepts nothing.
    SpscRing empty;
    EXPECT_EQ (empty.push (counting (0.0f, 4).data(), 4), 0);
    EXPECT_EQ (empty.getNumReady(), 0);
}

TEST (SpscRing, ValuesComeOutInOrderAcrossTheWrapAround)
{
    SpscRing ring (8);
    float scratch[3];

    // Each round writes 5 and reads 5, so read and write positions advance 5 per round and cross
    // the end of the eight slots in later rounds.
    for (int round = 0; round < 5; ++round)
    {
        const auto from = (float) (round * 5);
        ASSERT_EQ (ring.push (counting (from, 5).data(), 5), 5);
        ASSERT_EQ (ring.pop (scratch, 3), 3);
        EXPECT_EQ (std::vector<float> (scratch, scratch + 3), counting (from, 3)) << round;
        ASSERT_EQ (ring.pop (scratch, 3), 2);
        EXPECT_EQ (std::vector<float> (scratch, scratch + 2), counting (from + 3.0f, 2)) << round;
    }
}

TEST (SpscRing, ConsumeFreesTheSlotsOnlyAfterTheReaderIsDone)
{
    SpscRing ring (8);
    ring.push (counting (0.0f, 6).data(), 6);
    ring.pop (std::vector<float> (6).data(), 6);
    ring.push (counting (10.0f, 5).data(), 5); // slots 6, 7, 0, 1, 2

    std::vector<float> seen;
    // Inside the callback the ring still counts all five values; the first span holds slots 6 and
    // 7, the second slots 0 and 1, and after return four are gone and only 14 remains.
    const auto taken = ring.consume (4, [&] (const float* first, int firstCount, const float* second, int secondCount)
    {
        EXPECT_EQ (ring.getNumReady(), 5);
        EXPECT_EQ (firstCount, 2);
        seen.insert (seen.end(), first, first + firstCount);
        seen.insert (seen.end(), second, second + secondCount);
    });

    EXPECT_EQ (taken, 4);
    EXPECT_EQ (seen, counting (10.0f, 4));
    EXPECT_EQ (popAll (ring), counting (14.0f, 1));
}

TEST (SpscRing, DiscardUpToDropsOnlyWhatCameBeforeThePosition)
{
    SpscRing ring (16);
    ring.push (counting (0.0f, 5).data(), 5);
    // Taken after the first five pushes, so only those lie before the position.
    const auto position = ring.getWritePosition();
    ring.push (counting (100.0f, 3).data(), 3);

    ring.discardUpTo (position);
    EXPECT_EQ (popAll (ring), counting (100.0f, 3));
}

TEST (SpscRing, PushAndPopNeverAllocate)
{
    SpscRing ring (1024);
    const auto values = counting (0.0f, 512);
    std::vector<float> out (512);

    EXPECT_FALSE (testing_support::allocatesDuring ([&]
    {
        ring.push (values.data(), 512);
        ring.pop (out.data(), 512);
    }));
}

// Run under ThreadSanitizer too: a producer and a consumer on their own threads.
TEST (SpscRing, ConsumerOnAnotherThreadSeesEveryValueInOrder)
{
    constexpr int total = 200000;
    // The producer pushes up to 100 at a time and the consumer pops up to 64, so the ring is often
    // full or empty.
    SpscRing ring (257);

    std::thread producer ([&]
    {
        for (int next = 0; next < total;)
        {
            const auto block = juce::jmin (100, total - next);
            // next advances only by what push accepted, so values dropped on a full ring are
            // generated again.
            next += ring.pushGenerated (block, [next] (int i) { return (float) (next + i); });
        }
    });

    std::vector<float> received;
    received.reserve ((size_t) total);
    float chunk[64];

    // Spins until every value has arrived; pop may return 0 while the ring is empty.
    while ((int) received.size() < total)
    {
        const auto n = ring.pop (chunk, 64);
        received.insert (received.end(), chunk, chunk + n);
    }

    producer.join();
    EXPECT_EQ (received, counting (0.0f, total));
}
