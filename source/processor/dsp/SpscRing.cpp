/*
 * Adds capacity setup, the ready count and a copying pop to the single-producer, single-consumer
 * float ring.
 */
#include "processor/dsp/SpscRing.h"

#include <algorithm>

void SpscRing::setCapacity (int newCapacity)
{
    capacity = juce::jmax (0, newCapacity);
    buffer.assign ((size_t) capacity, 0.0f);
    readIndex.store (0);
    writeIndex.store (0);
}

int SpscRing::getNumReady() const noexcept
{
    if (capacity <= 0)
        return 0;

    const auto write = writeIndex.load();
    const auto read = readIndex.load();
    // Adding capacity keeps the result non-negative after the write index wraps. With capacity 8,
    // write 2 and read 6, it gives 4.
    return (write - read + capacity) % capacity;
}

int SpscRing::pop (float* dest, int maxCount) noexcept
{
    return consume (maxCount, [dest] (const float* first, int firstCount, const float* second, int secondCount)
    {
        std::copy_n (first, firstCount, dest);
        std::copy_n (second, secondCount, dest + firstCount);
    });
}
