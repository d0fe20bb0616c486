#pragma once

#include "common/PrivateSettingsFolder.h"
#include "common/TransportPlayHead.h"
#include "processor/AudioProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <thread>

namespace testing_support
{

/** True when work calls new or delete on the calling thread. */
bool allocatesDuring (const std::function<void()>& work);

/** Runs work as the audio thread runs the processor. Built with
    RealtimeSanitizer, work runs in a real-time context, and any allocation,
    lock or blocking call in it stops the test program with a report. */
void runAsAudioThread (const std::function<void()>& work);

/** Delivers every message waiting on the message thread's queue. */
void dispatchPendingMessages();

void setParameter (AudioProcessor&, const juce::String& id, float realValue);

/** Fills every channel with generator (channel, sampleIndexFromStart). */
void fill (juce::AudioBuffer<float>&, long long startSample,
           const std::function<float (int, long long)>& generator);

/** A test run in a private settings folder: the plug-in's user settings
    file starts absent, and the real user's is never touched. */
class TestWithPrivateSettings : public testing::Test
{
protected:
    void SetUp() override
    {
        settingsFolder.emplace();
        // Refuse to run at all unless the settings now live in the private folder.
        ASSERT_TRUE (settingsFolder->isInUse()) << settingsFile().getFullPathName();
    }

    void TearDown() override { settingsFolder.reset(); }

    static juce::File settingsFile() { return PrivateSettingsFolder::settingsFile(); }

    std::optional<PrivateSettingsFolder> settingsFolder;
};

/** Delivers messages until the condition holds; gives up (returning false)
    after a generous limit only so that a broken check fails instead of hanging. */
bool waitFor (const std::function<bool()>& condition);

struct ProgramRun
{
    int exitCode;
    juce::String output; // standard output and error together
};

/** Runs a program to its end (one minute at the most). */
ProgramRun runProgram (const juce::String& executable, const juce::StringArray& args);

/** A prepared stereo processor with the transport playing. */
struct PreparedProcessor
{
    explicit PreparedProcessor (double sampleRate = 48000.0, int blockSize = 512, int channels = 2);

    /** Runs numBlocks blocks of the generator through the processor; returns
        the last block's output. */
    juce::AudioBuffer<float> run (int numBlocks, const std::function<float (int, long long)>& generator);

    AudioProcessor processor;
    TransportPlayHead playHead;
    juce::MidiBuffer midi;
    double sampleRate;
    int blockSize;
    int channels;
    long long position = 0;
};
/** A test with a fresh folder of its own, removed with everything in it
    afterwards. */
class TestWithTemporaryFolder : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
    void TearDown() override { folder.deleteRecursively(); }

    juce::TemporaryFile folderName;
    juce::File folder = folderName.getFile();
};

/** Makes a FIFO at path and reads everything written into it on a thread of
    its own. It holds a write end open itself, so a writer that never comes
    cannot make finish() wait. */
class FifoReader
{
public:
    explicit FifoReader (const juce::File& path);
    ~FifoReader();

    /** Closes its own write end, waits until every writer has closed and
        returns what they wrote. */
    juce::MemoryBlock finish();

private:
    int readEnd = -1, keepAliveWriteEnd = -1;
    juce::MemoryBlock received;
    std::thread reader;
};

/** The type bits of lstat's st_mode for path (a link itself, not its target);
    0 when nothing is there. */
int fileTypeOf (const juce::File& path);
} // namespace testing_support
