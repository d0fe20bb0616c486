/*
 * Helpers shared by the tests: running a child program and capturing its output, pumping the JUCE
 * message queue until a condition holds, detecting heap allocation through JUCE's UnitTest
 * allocation checker, driving an AudioProcessor block by block, and reading a named pipe on a
 * background thread. PreparedProcessor keeps a running sample position, so successive run calls
 * continue the generator where the previous call stopped. A FifoReader must be constructed before
 * any writer opens the pipe, and its finish collects the bytes once every writer has closed.
 */
#include "TestHelpers.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

// JUCE offers MessageManager::runDispatchLoopUntil only when modal loops are
// permitted, which the shared code does not enable; this is the function it
// would call to deliver one batch of pending messages.
namespace juce::detail
{
// The loop in dispatchPendingMessages ends only when this returns false.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace testing_support
{
namespace
{
// JUCE's allocation checker reports through a running UnitTest, so the work
// runs inside a private one and its failure count is the answer.
class AllocationProbe final : public juce::UnitTest
{
public:
    // The work is held by reference, so the probe must not outlive the function it was given;
    // allocatesDuring keeps both on its own stack.
    explicit AllocationProbe (const std::function<void()>& w)
        : juce::UnitTest ("allocation probe", "oravel-internal"), work (w) {}

    void runTest() override
    {
        beginTest ("work");
        // The checker lives only for the rest of runTest, so it watches work() and nothing the
        // runner does around it.
        const juce::UnitTestAllocationChecker checker (*this);
        work();
    }

private:
    const std::function<void()>& work;
};

// Discards the runner's log text so probing prints nothing.
class SilentRunner final : public juce::UnitTestRunner
{
    void logMessage (const juce::String&) override {}
};
} // namespace

bool allocatesDuring (const std::function<void()>& work)
{
    AllocationProbe probe (work);
    SilentRunner runner;
    // A detected allocation is recorded as a failure in the result instead of stopping on an
    // assertion.
    runner.setAssertOnFailure (false);
    runner.runTests ({ &probe });
    // Anything other than exactly one result also counts as allocating, so a probe that never ran
    // cannot pass as allocation-free.
    return runner.getNumResults() != 1 || runner.getResult (0)->failures != 0;
}

void dispatchPendingMessages()
{
    while (juce::detail::dispatchNextMessageOnSystemQueue (true))
    {
    }
}

// The condition is checked before each round of dispatching, so one that already holds returns
// true at once; after 20 s it returns false.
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

    // Reads until the child closes its output; stdout and stderr arrive together in one string.
    const auto text = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    return { (int) process.getExitCode(), text };
}

void setParameter (AudioProcessor& processor, const juce::String& id, float realValue)
{
    auto* param = processor.apvts.getParameter (id);
    // The id must name a parameter of the processor's apvts; convertTo0to1 turns the real value
    // into the parameter's normalised range.
    param->setValueNotifyingHost (param->convertTo0to1 (realValue));
}

// The generator gets the absolute sample index; with startSample 1024 and 512 samples it sees
// indices 1024 to 1535 on every channel.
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
    // Any channel count other than 1 gets a stereo layout.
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
    // One buffer is reused for all blocks, so the returned buffer holds only the last block's
    // output.
    juce::AudioBuffer<float> buffer (channels, blockSize);

    for (int b = 0; b < numBlocks; ++b)
    {
        fill (buffer, position, generator);
        processor.processBlock (buffer, midi);
        // With 512-sample blocks, three blocks leave position at 1536 for the next run.
        position += blockSize;
    }

    return buffer;
}

FifoReader::FifoReader (const juce::File& path)
{
    const auto name = path.getFullPathName().toRawUTF8();
    // If the pipe cannot be made, no descriptors are opened and no thread starts.
    if (::mkfifo (name, 0600) != 0)
        return;

    // The read end is opened first and non-blocking, since a blocking read-only open would wait
    // for a writer; the keep-alive write end then opens and stops read from reporting end-of-file
    // before the tool has even opened the pipe.
    readEnd = ::open (name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    keepAliveWriteEnd = ::open (name, O_WRONLY | O_NONBLOCK | O_CLOEXEC);

    reader = std::thread ([this]
    {
        char chunk[4096];

        for (;;)
        {
            // The poll result is ignored; a non-blocking read on an empty pipe fails and the loop
            // simply tries again.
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

// The keep-alive end is closed first so end-of-file can arrive once the tool has closed, then the
// thread is joined, then the read end closed; each descriptor is set to -1, so a second call from
// the destructor does nothing.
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

// lstat does not follow a link, so a symbolic link reports S_IFLNK; a path that does not exist
// gives 0.
int fileTypeOf (const juce::File& path)
{
    struct stat info {};
    return ::lstat (path.getFullPathName().toRawUTF8(), &info) == 0 ? (int) (info.st_mode & S_IFMT) : 0;
}
} // namespace testing_support
