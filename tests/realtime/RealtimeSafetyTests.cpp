// The audio thread's work, proven real-time safe: it neither allocates nor
// frees, and (built with RealtimeSanitizer, ./scripts/test.sh --rtsan) it
// takes no lock and makes no blocking call, except waking the analysis
// worker. Every situation runs over the grid of layouts, rates and blocks.

#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using testing_support::PreparedProcessor;
using testing_support::setParameter;

namespace
{
float testSignal (int channel, long long index)
{
    const auto phase = juce::MathConstants<double>::twoPi * 220.0 * (double) index / 48000.0;
    return 0.5f * (float) std::sin (phase) + 0.05f * (float) ((index * 7919 + channel * 104729) % 2001 - 1000) / 1000.0f;
}

/** A prepared processor whose blocks run as the audio thread runs them. */
struct AudioThread
{
    AudioThread (double rate, int blockSize, int channels)
        : prepared (rate, blockSize, channels),
          block (channels, blockSize)
    {
        setParameter (prepared.processor, "eqMix", 110.0f);
        prepared.processor.waveform.openEditorCount = 1;
    }

    /** Runs work on the audio thread; true when it allocated or freed memory. */
    static bool allocates (const std::function<void()>& work)
    {
        // Captures one reference only, so wrapping it allocates nothing itself.
        return testing_support::allocatesDuring ([&] { testing_support::runAsAudioThread (work); });
    }

    /** Processes count blocks of the given length (the promised one by
        default); true when that allocated or freed memory. */
    bool process (int count, int length = 0)
    {
        auto& buffer = length > 0 ? resized (length) : block;
        return allocates ([&]
        {
            for (int b = 0; b < count; ++b)
            {
                testing_support::fill (buffer, prepared.position, testSignal);
                prepared.processor.processBlock (buffer, prepared.midi);
                prepared.position += buffer.getNumSamples();
            }
        });
    }

    juce::AudioBuffer<float>& resized (int length)
    {
        other.setSize (block.getNumChannels(), length);
        return other;
    }

    PreparedProcessor prepared;
    juce::AudioBuffer<float> block, other;
};

struct Situation
{
    const char* name;
    /** Drives the processor; returns true when any of its blocks allocated.
        Parameter changes happen outside the audio thread, as a host's do. */
    bool (*run) (AudioThread&);
};

const Situation situations[] {
    { "SteadyState", [] (AudioThread& t) -> bool { return t.process (12); } },
    { "MixSettings", [] (AudioThread& t) -> bool
      {
          bool allocated = false;
          for (const auto mix : { 0.0f, 100.0f, 125.0f })
          {
              setParameter (t.prepared.processor, "eqMix", mix);
              allocated |= t.process (3);
          }
          return allocated;
      } },
    { "Bypass", [] (AudioThread& t) -> bool
      {
          setParameter (t.prepared.processor, "bypass", 1.0f);
          auto allocated = t.process (3);
          allocated |= AudioThread::allocates ([&] { t.prepared.processor.processBlockBypassed (t.block, t.prepared.midi); });
          setParameter (t.prepared.processor, "bypass", 0.0f);
          return allocated | t.process (3);
      } },
    { "SettingRamps", [] (AudioThread& t) -> bool
      {
          // Every change moves across the next block: the gain, the mix into
          // and out of 0, and the bypass crossfades both ways, through the
          // parameter and through the host.
          const std::pair<const char*, float> changes[] {
              { "outputGain", -12.0f }, { "outputGain", 12.0f }, { "eqMix", 0.0f }, { "outputGain", 3.0f },
              { "eqMix", 100.0f }, { "bypass", 1.0f }, { "eqMix", 0.0f }, { "bypass", 0.0f }, { "eqMix", 60.0f },
          };
          bool allocated = false;
          for (const auto& [id, value] : changes)
          {
              setParameter (t.prepared.processor, id, value);
              allocated |= t.process (2);
          }

          allocated |= AudioThread::allocates ([&] { t.prepared.processor.processBlockBypassed (t.block, t.prepared.midi); });
          return allocated | t.process (2);
      } },
    { "TransportWithoutPositions", [] (AudioThread& t) -> bool
      {
          t.prepared.processor.setPlayHead (nullptr);
          return t.process (3);
      } },
    { "TransportRestart", [] (AudioThread& t) -> bool
      {
          t.prepared.playHead.playing = false;
          auto allocated = t.process (3);
          t.prepared.playHead.playing = true;
          t.prepared.position = 0;
          return allocated | t.process (3);
      } },
    { "NonFiniteInput", [] (AudioThread& t) -> bool
      {
          return AudioThread::allocates ([&]
          {
              for (const auto bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
              {
                  t.block.clear();
                  t.block.setSample (0, t.block.getNumSamples() / 2, bad);
                  t.prepared.processor.processBlock (t.block, t.prepared.midi);
              }
          }) | t.process (4);
      } },
    { "LargerBlockThanPromised", [] (AudioThread& t) -> bool
      {
          const auto promised = t.block.getNumSamples();
          return t.process (2, 2 * promised + 3) | t.process (2) | t.process (1, 5 * promised);
      } },
};

void PrintTo (const Situation& situation, std::ostream* os) { *os << situation.name; }

class RealtimeSafety : public testing::TestWithParam<Situation> {};
} // namespace

TEST_P (RealtimeSafety, AudioThreadNeverAllocatesLocksOrBlocks)
{
    for (const auto channels : { 1, 2 })
        for (const auto rate : { 44100.0, 96000.0, 192000.0 })
            for (const auto blockSize : { 1, 32, 512, 2048 })
            {
                SCOPED_TRACE (juce::String (channels) + " ch, " + juce::String (rate) + " Hz, blocks of " + juce::String (blockSize));
                AudioThread audioThread (rate, blockSize, channels);
                EXPECT_FALSE (audioThread.process (1)) << "the first block after prepareToPlay";
                EXPECT_FALSE (GetParam().run (audioThread));
            }
}

INSTANTIATE_TEST_SUITE_P (Situations, RealtimeSafety, testing::ValuesIn (situations),
                          [] (const testing::TestParamInfo<Situation>& situation) { return std::string (situation.param.name); });

TEST (RealtimeSafetyProbe, SeesAnAllocationOnTheAudioThread)
{
    const auto allocateAndFree = []
    {
        auto* volatile block = new int[64];
        delete[] block;
    };

#if defined (__has_feature)
 #if __has_feature (realtime_sanitizer)
    // Proves the real-time context is live in this build.
    EXPECT_DEATH (testing_support::runAsAudioThread (allocateAndFree), "RealtimeSanitizer");
 #endif
#endif
    EXPECT_TRUE (testing_support::allocatesDuring (allocateAndFree));
}
