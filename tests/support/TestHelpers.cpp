#include "support/TestHelpers.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

// JUCE offers MessageManager::runDispatchLoopUntil only when modal loops are
// permitted, which the shared code does not enable; this is the function it
// would call to deliver one batch of pending messages.
namespace juce::detail
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <new>

#if defined (__has_feature)
 #if __has_feature (realtime_sanitizer)
  #define ORAVEL_REALTIME_SANITIZER 1
 #endif
#endif

// The test programs count the calls of new and delete per thread, in place
// of the standard ones; the shipped plug-in has no such hook.
namespace
{
thread_local long long allocationCallsOnThisThread = 0;

void* allocate (std::size_t size, std::size_t alignment)
{
    ++allocationCallsOnThisThread;
    size = std::max (size, (std::size_t) 1);

    auto* memory = alignment <= alignof (std::max_align_t)
                     ? std::malloc (size)
                     : std::aligned_alloc (alignment, (size + alignment - 1) / alignment * alignment);

    if (memory == nullptr)
        throw std::bad_alloc();

    return memory;
}

void release (void* memory) noexcept
{
    ++allocationCallsOnThisThread;
    std::free (memory);
}
} // namespace

void* operator new (std::size_t size) { return allocate (size, alignof (std::max_align_t)); }
void* operator new (std::size_t size, std::align_val_t alignment) { return allocate (size, (std::size_t) alignment); }
void operator delete (void* memory) noexcept { release (memory); }
void operator delete (void* memory, std::size_t) noexcept { release (memory); }
void operator delete (void* memory, std::align_val_t) noexcept { release (memory); }
void operator delete (void* memory, std::size_t, std::align_val_t) noexcept { release (memory); }
// The array forms too: a sanitizer's runtime replaces them directly, so they
// would not reach the counting forms above.
void* operator new[] (std::size_t size) { return allocate (size, alignof (std::max_align_t)); }
void* operator new[] (std::size_t size, std::align_val_t alignment) { return allocate (size, (std::size_t) alignment); }
void operator delete[] (void* memory) noexcept { release (memory); }
void operator delete[] (void* memory, std::size_t) noexcept { release (memory); }
void operator delete[] (void* memory, std::align_val_t) noexcept { release (memory); }
void operator delete[] (void* memory, std::size_t, std::align_val_t) noexcept { release (memory); }

namespace testing_support
{
bool allocatesDuring (const std::function<void()>& work)
{
    const auto before = allocationCallsOnThisThread;
    work();
    return allocationCallsOnThisThread != before;
}

#if ORAVEL_REALTIME_SANITIZER
namespace
{
// The one place the tests enter a real-time context: RealtimeSanitizer treats
// a nonblocking function and everything it calls as real-time code. Marking
// the harness rather than the processor keeps the shipped code free of
// sanitizer attributes, and leaves the offline render, which may wait for
// the analysis on purpose, out of the check.
void callInRealtimeContext (const std::function<void()>& work) [[clang::nonblocking]]
{
    work();
}
} // namespace
#endif

void runAsAudioThread (const std::function<void()>& work)
{
   #if ORAVEL_REALTIME_SANITIZER
    callInRealtimeContext (work);
   #else
    work();
   #endif
}

void dispatchPendingMessages()
{
    while (juce::detail::dispatchNextMessageOnSystemQueue (true))
    {
    }
}

bool waitFor (const std::function<bool()>& condition)
{
    const auto giveUpAt = juce::Time::getMillisecondCounter() + 20000;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > giveUpAt)
            return false;

        dispatchPendingMessages();
        juce::Thread::sleep (1);
    }

    return true;
}

ProgramRun runProgram (const juce::String& executable, const juce::StringArray& args)
{
    juce::StringArray command { executable };
    command.addArray (args);

    juce::ChildProcess process;
    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return { -1, "could not start " + executable };

    const auto text = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    return { (int) process.getExitCode(), text };
}

void setParameter (AudioProcessor& processor, const juce::String& id, float realValue)
{
    auto* param = processor.apvts.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (realValue));
}

void fill (juce::AudioBuffer<float>& buffer, long long startSample,
           const std::function<float (int, long long)>& generator)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, generator (ch, startSample + i));
}

PreparedProcessor::PreparedProcessor (double rate, int block, int numChannels)
    : sampleRate (rate), blockSize (block), channels (numChannels)
{
    const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    processor.setBusesLayout (layout);
    processor.setPlayHead (&playHead);
    processor.prepareToPlay (rate, block);
}

juce::AudioBuffer<float> PreparedProcessor::run (int numBlocks, const std::function<float (int, long long)>& generator)
{
    juce::AudioBuffer<float> buffer (channels, blockSize);

    for (int b = 0; b < numBlocks; ++b)
    {
        fill (buffer, position, generator);
        processor.processBlock (buffer, midi);
        position += blockSize;
    }

    return buffer;
}

FifoReader::FifoReader (const juce::File& path)
{
    const auto name = path.getFullPathName().toRawUTF8();
    if (::mkfifo (name, 0600) != 0)
        return;

    readEnd = ::open (name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    keepAliveWriteEnd = ::open (name, O_WRONLY | O_NONBLOCK | O_CLOEXEC);

    reader = std::thread ([this]
    {
        char chunk[4096];

        for (;;)
        {
            pollfd ready { readEnd, POLLIN, 0 };
            ::poll (&ready, 1, 100);

            const auto count = ::read (readEnd, chunk, sizeof (chunk));
            if (count > 0)
                received.append (chunk, (size_t) count);
            else if (count == 0)
                break; // every writer has closed
        }
    });
}

FifoReader::~FifoReader()
{
    finish();
}

juce::MemoryBlock FifoReader::finish()
{
    if (keepAliveWriteEnd >= 0)
        ::close (keepAliveWriteEnd);
    keepAliveWriteEnd = -1;

    if (reader.joinable())
        reader.join();

    if (readEnd >= 0)
        ::close (readEnd);
    readEnd = -1;

    return received;
}

int fileTypeOf (const juce::File& path)
{
    struct stat info {};
    return ::lstat (path.getFullPathName().toRawUTF8(), &info) == 0 ? (int) (info.st_mode & S_IFMT) : 0;
}
} // namespace testing_support
