/*
 * Checks how the processor saves and restores its state, and what it reports to a host. A saved
 * block is four magic bytes, a little-endian length, then null-terminated single-line XML with one
 * PARAM per parameter. The helpers read raw parameter values and build blocks by hand. That lets
 * restores be fed empty, truncated, mislabelled, random or non-finite data, and the tests check
 * that the parameters are then left unchanged. The last tests pin the parameter list, its ranges,
 * the processor's fixed answers and which bus layouts it accepts.
 */
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

using testing_support::setParameter;

namespace
{
struct ParameterValues
{
    float mix, gain, bypass;
};

// Raw values are in each parameter's own units, such as percent or dB, not normalised 0 to 1,
// which is why expectations read 87.5 or -11.
ParameterValues readParameters (AudioProcessor& processor)
{
    return { processor.apvts.getRawParameterValue ("eqMix")->load(),
             processor.apvts.getRawParameterValue ("outputGain")->load(),
             processor.apvts.getRawParameterValue ("bypass")->load() };
}

void expectParameters (AudioProcessor& processor, ParameterValues expected)
{
    const auto actual = readParameters (processor);
    EXPECT_FLOAT_EQ (actual.mix, expected.mix);
    EXPECT_FLOAT_EQ (actual.gain, expected.gain);
    EXPECT_FLOAT_EQ (actual.bypass, expected.bypass);
}

juce::MemoryBlock saveState (AudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

// Builds a block in the saved layout: magic, then the length of the text without its terminator,
// written little-endian on any machine by swapping only on big-endian ones.
juce::MemoryBlock blockWithXml (const juce::String& xml)
{
    juce::MemoryBlock block;
    const auto utf8 = xml.toRawUTF8();
    const auto length = (juce::uint32) std::strlen (utf8);
    block.append ("VC2!", 4);
    const auto littleEndian = juce::ByteOrder::swapIfBigEndian (length);
    block.append (&littleEndian, 4);
    block.append (utf8, length + 1);
    return block;
}

// The mix value goes in as raw text so non-numeric strings can be placed there; outputGain 2 and
// bypass 0 are finite neighbours that a restore should still apply.
juce::String paramXml (const juce::String& mixValue)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Parameters>"
           "<PARAM id=\"eqMix\" value=\"" + mixValue + "\"/><PARAM id=\"outputGain\" value=\"2\"/>"
           "<PARAM id=\"bypass\" value=\"0\"/></Parameters>";
}
} // namespace

TEST (ProcessorState, SavedBlockHasMagicLengthAndThreeRealValuedParams)
{
    AudioProcessor processor;
    setParameter (processor, "eqMix", 50.0f);
    setParameter (processor, "outputGain", -3.5f);
    setParameter (processor, "bypass", 1.0f);

    const auto block = saveState (processor);
    const auto* bytes = static_cast<const juce::uint8*> (block.getData());
    ASSERT_GT (block.getSize(), 9u);

    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 0x21324356u);
    // The stored length is the block size less the 8 header bytes and the terminator, so a
    // 200-byte block stores 191.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    // The text starts right after the 8-byte header.
    const juce::String text (juce::CharPointer_UTF8 ((const char*) bytes + 8));
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    EXPECT_FALSE (text.containsChar ('\n'));

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Parameters");
    EXPECT_EQ (xml->getNumChildElements(), 3);

    std::map<juce::String, double> values;
    for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
        values[param->getStringAttribute ("id")] = param->getDoubleAttribute ("value");

    // A size of three shows the three ids are distinct, since duplicate ids would overwrite one
    // map entry.
    EXPECT_EQ (values.size(), 3u);
    EXPECT_DOUBLE_EQ (values["eqMix"], 50.0);
    // A tolerance allows for rounding when the float gain is written as text.
    EXPECT_NEAR (values["outputGain"], -3.5, 1e-6);
    EXPECT_DOUBLE_EQ (values["bypass"], 1.0);
}

TEST (ProcessorState, RestoreReturnsEveryParameterToTheSavedValue)
{
    AudioProcessor processor;
    setParameter (processor, "eqMix", 87.5f);
    setParameter (processor, "outputGain", 6.2f);
    setParameter (processor, "bypass", 1.0f);
    const auto saved = saveState (processor);

    setParameter (processor, "eqMix", 3.0f);
    setParameter (processor, "outputGain", -11.0f);
    setParameter (processor, "bypass", 0.0f);

    processor.setStateInformation (saved.getData(), (int) saved.getSize());
    expectParameters (processor, { 87.5f, 6.2f, 1.0f });
}

TEST (ProcessorState, InvalidBlocksChangeNothing)
{
    AudioProcessor processor;
    setParameter (processor, "eqMix", 40.0f);
    setParameter (processor, "outputGain", 1.5f);
    const auto valid = saveState (processor);

    // Overwrites bytes 4 to 7, the length field, with a little-endian value, leaving magic and
    // payload as they were.
    auto withLength = [] (juce::MemoryBlock block, juce::uint32 length)
    {
        const auto le = juce::ByteOrder::swapIfBigEndian (length);
        block.copyFrom (&le, 4, 4);
        return block;
    };
    auto withByte = [] (juce::MemoryBlock block, size_t index, char value)
    {
        block[index] = value;
        return block;
    };

    // Each case has to be rejected as a whole: too short for a header, bad magic, a length larger
    // than the bytes present, cut-off XML, well-formed XML under another root, or a zero length
    // before valid text.
    const std::vector<std::pair<const char*, juce::MemoryBlock>> cases {
        { "empty", juce::MemoryBlock() },
        { "eight bytes", juce::MemoryBlock (valid.getData(), 8) },
        { "wrong magic", withByte (valid, 0, 'X') },
        { "length beyond data", withLength (juce::MemoryBlock (valid.getData(), 60), 5000) },
        { "truncated xml", juce::MemoryBlock (valid.getData(), valid.getSize() / 2) },
        { "other root tag", blockWithXml ("<Other><PARAM id=\"eqMix\" value=\"90\"/></Other>") },
        { "zero length", withLength (valid, 0) },
    };

    for (const auto& [name, block] : cases)
    {
        SCOPED_TRACE (name);
        // The parameters are set to values other than those in valid, so any case that restored
        // even part of a block would show up; bypass is never set and stays at 0.
        setParameter (processor, "eqMix", 10.0f);
        setParameter (processor, "outputGain", -1.0f);
        processor.setStateInformation (block.getData(), (int) block.getSize());
        expectParameters (processor, { 10.0f, -1.0f, 0.0f });
    }
}

TEST (ProcessorState, RandomBlocksNeitherCrashNorChangeParameters)
{
    AudioProcessor processor;
    setParameter (processor, "eqMix", 25.0f);
    const auto valid = saveState (processor);

    // A fixed seed makes every run feed the same 3000 blocks, so a failure can be reproduced.
    std::mt19937 random (1234);
    for (int trial = 0; trial < 3000; ++trial)
    {
        juce::MemoryBlock block;
        if (trial % 3 == 0)
        {
            // A valid header with random payload, so the XML parser gets exercised.
            block.append (valid.getData(), 8);
        }
        // Payloads run from 0 to 199 bytes, so short blocks with no room for a header are
        // included.
        const auto size = (size_t) (random() % 200);
        for (size_t i = 0; i < size; ++i)
        {
            const auto byte = (char) (random() & 0xff);
            block.append (&byte, 1);
        }

        processor.setStateInformation (block.getData(), (int) block.getSize());
    }

    // Only mix was ever set, so gain and bypass are still at their defaults of 0 after all the
    // trials.
    expectParameters (processor, { 25.0f, 0.0f, 0.0f });
}

TEST (ProcessorState, NonFiniteRestoredValueKeepsTheParameter)
{
    // Each text is one the XML can hold but that is not a finite number; 1e999 is beyond the
    // double range.
    for (const auto* text : { "nan", "NaN", "inf", "-inf", "1e999", "-1e999" })
    {
        SCOPED_TRACE (text);
        AudioProcessor processor;
        setParameter (processor, "eqMix", 60.0f);

        const auto block = blockWithXml (paramXml (text));
        processor.setStateInformation (block.getData(), (int) block.getSize());

        const auto values = readParameters (processor);
        EXPECT_TRUE (std::isfinite (values.mix));
        EXPECT_FLOAT_EQ (values.mix, 60.0f);
        // A bad value rejects only its own parameter, not the whole restore.
        EXPECT_FLOAT_EQ (values.gain, 2.0f); // the finite neighbour is still restored
    }
}

TEST (ProcessorState, MissingParameterTakesItsDefault)
{
    AudioProcessor processor;
    setParameter (processor, "outputGain", 5.0f);
    const auto block = blockWithXml ("<Parameters><PARAM id=\"eqMix\" value=\"70\"/><PARAM id=\"other\" value=\"3\"/></Parameters>");
    processor.setStateInformation (block.getData(), (int) block.getSize());
    // outputGain, absent from the XML, returns from 5 to its default of 0, and the unknown id
    // "other" is skipped; this block also has no XML declaration.
    expectParameters (processor, { 70.0f, 0.0f, 0.0f });
}

TEST (ProcessorHost, ParametersAndFixedAnswers)
{
    AudioProcessor processor;

    struct Expected { const char* id; const char* name; float low, high, defaultValue; };
    const Expected expected[] { { "eqMix", "Mix", 0.0f, 125.0f, 0.0f },
                                { "outputGain", "Output Gain", -12.0f, 12.0f, 0.0f },
                                { "bypass", "Bypass", 0.0f, 1.0f, 0.0f } };

    const auto& params = processor.getParameters();
    // The order of getParameters is checked by index, so the three parameters must appear as mix,
    // gain, bypass.
    ASSERT_EQ (params.size(), 3);

    for (int i = 0; i < 3; ++i)
    {
        auto* param = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (param, nullptr);
        EXPECT_EQ (param->getParameterID(), expected[i].id);
        EXPECT_EQ (param->getName (100), expected[i].name);
        EXPECT_FLOAT_EQ (param->getNormalisableRange().start, expected[i].low);
        EXPECT_FLOAT_EQ (param->getNormalisableRange().end, expected[i].high);
        // The default is stored normalised, so it is converted back to units before being
        // compared.
        EXPECT_FLOAT_EQ (param->convertFrom0to1 (param->getDefaultValue()), expected[i].defaultValue);
        EXPECT_TRUE (param->isAutomatable());
    }

    EXPECT_FLOAT_EQ (dynamic_cast<juce::RangedAudioParameter*> (params[0])->getNormalisableRange().interval, 0.5f);
    EXPECT_FLOAT_EQ (dynamic_cast<juce::RangedAudioParameter*> (params[1])->getNormalisableRange().interval, 0.1f);
    // The host's bypass parameter must be the same object as the state tree's "bypass", not a
    // separate one.
    EXPECT_EQ (processor.getBypassParameter(), processor.apvts.getParameter ("bypass"));

    EXPECT_EQ (processor.getName(), "Tavrin Oravel");
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "");
    EXPECT_EQ (processor.getLatencySamples(), 0);
    EXPECT_EQ (processor.getTotalNumInputChannels(), 2);
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
}

TEST (ProcessorHost, BusLayouts)
{
    using Set = juce::AudioChannelSet;
    struct Case { Set in, out; bool accepted; };
    // Only matching mono or stereo on both sides is accepted; mixed counts, surround and disabled
    // buses are refused.
    const Case cases[] { { Set::mono(), Set::mono(), true },
                         { Set::stereo(), Set::stereo(), true },
                         { Set::mono(), Set::stereo(), false },
                         { Set::stereo(), Set::mono(), false },
                         { Set::create5point1(), Set::create5point1(), false },
                         { Set::stereo(), Set::disabled(), false },
                         { Set::disabled(), Set::disabled(), false } };

    AudioProcessor processor;
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        SCOPED_TRACE ((c.in.getDescription() + " -> " + c.out.getDescription()).toStdString());
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.accepted);
    }
}
