#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <vector>

/** A lock-free ring of floats between one producer thread and one consumer
    thread, with juce::AbstractFifo's rules: one slot always stays free, so a
    full ring takes no more and never overwrites unread values.

    Only the producer moves the write index and only the consumer moves the
    read index. Each side reads the other's index before touching the values
    and publishes its own after, so the values between the two indices belong
    to one side at a time. The indices change hands with sequentially
    consistent operations, so whatever a producer stored before a push is seen
    by a consumer that sees the pushed values. */
class SpscRing
{
public:
    explicit SpscRing (int initialCapacity = 0) { setCapacity (initialCapacity); }

    /** Allocates room for capacity - 1 values and empties the ring. Call it
        only while neither side runs. */
    void setCapacity (int newCapacity);
    int getCapacity() const noexcept { return capacity; }

    /** How many values wait for the consumer; from either side. */
    int getNumReady() const noexcept;

    /** Producer: how many values fit. */
    int getFreeSpace() const noexcept { return capacity > 0 ? capacity - 1 - getNumReady() : 0; }

    /** Producer: copies as many of the count values as fit, drops the rest,
        and returns how many were taken. */
    int push (const float* values, int count) noexcept
    {
        return pushGenerated (count, [values] (int i) { return values[i]; });
    }

    /** Producer: as push, for the values valueAt (0), valueAt (1), ... */
    template <typename ValueAt>
    int pushGenerated (int count, ValueAt&& valueAt) noexcept
    {
        const auto toWrite = juce::jmin (count, getFreeSpace());

        if (toWrite <= 0)
            return 0;

        auto write = writeIndex.load (std::memory_order_relaxed);

        for (int i = 0; i < toWrite; ++i)
        {
            buffer[(size_t) write] = valueAt (i);
            write = write + 1 == capacity ? 0 : write + 1;
        }

        writeIndex.store (write);
        return toWrite;
    }

    /** Consumer: copies up to maxCount ready values into dest, frees their
        slots and returns how many were taken. */
    int pop (float* dest, int maxCount) noexcept;

    /** Consumer: hands up to maxCount ready values, oldest first, to
        use (first, firstCount, second, secondCount) as two contiguous runs
        (the second is empty unless the values wrap around the end), and frees
        their slots only when it returns; returns how many were taken. */
    template <typename Use>
    int consume (int maxCount, Use&& use)
    {
        const auto toRead = juce::jmin (maxCount, getNumReady());

        if (toRead <= 0)
            return 0;

        const auto read = readIndex.load (std::memory_order_relaxed);
        const auto firstRun = juce::jmin (toRead, capacity - read);
        use (buffer.data() + read, firstRun, buffer.data(), toRead - firstRun);

        readIndex.store ((read + toRead) % capacity);
        return toRead;
    }

    /** Producer: where the next pushed value will go, for the consumer to
        discard everything before it later (see discardUpTo). */
    int getWritePosition() const noexcept { return writeIndex.load (std::memory_order_relaxed); }

    /** Consumer: frees every value pushed before writePosition, which the
        producer read from getWritePosition. */
    void discardUpTo (int writePosition) noexcept { readIndex.store (writePosition); }

private:
    std::vector<float> buffer;
    int capacity = 0;
    std::atomic<int> readIndex { 0 }, writeIndex { 0 };

    JUCE_DECLARE_NON_COPYABLE (SpscRing)
};
