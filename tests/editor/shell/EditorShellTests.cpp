/*
 * Tests the plugin editor shell against a private settings file and a real processor. It checks
 * which stored window size the editor opens at, that it saves only sizes within its limits and
 * aspect, and that opening at the stored size writes nothing. Further tests check the resize
 * constraints, the count of open editors that gates the waveform feed, the two-way link between
 * controls and host parameters, the glow shown for a boosted mix, and how the host bypass overlay
 * looks and lets clicks through.
 */
#include "editor/shell/AudioProcessorEditor.h"
#include "editor/settings/UserSettings.h"
#include "editor/shell/WindowSize.h"

#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{

/** No update check and no browser. */
MainViewEnvironment offline()
{
    return { juce::URL(), nullptr };
}

class EditorShell : public testing_support::TestWithPrivateSettings
{
protected:
    // Clears every existing key first so each case starts from exactly the given values. Values
    // are stored as text, so entries such as nan or wide reach the editor unchanged, and the
    // ASSERT stops the helper if the save fails.
    static void storeSettings (const juce::StringPairArray& values)
    {
        auto settings = openUserSettings();
        settings->clear();

        for (const auto& key : values.getAllKeys())
            settings->setValue (key, values[key]);

        ASSERT_TRUE (settings->saveIfNeeded());
    }

    struct StoredSize
    {
        int width, height;
        double scaleFactor;
    };

    static StoredSize storedSize()
    {
        // Missing keys read as 0, so a size the editor never saved shows as zero rather than a
        // plausible default.
        const auto settings = openUserSettings();
        return { settings->getIntValue ("windowWidth", 0), settings->getIntValue ("windowHeight", 0),
                 settings->getDoubleValue ("windowScaleFactor", 0.0) };
    }

    AudioProcessor processor;
};

juce::StringPairArray sizeSettings (const char* width, const char* height, const char* scaleFactor = nullptr)
{
    juce::StringPairArray values;
    values.set ("windowWidth", width);
    values.set ("windowHeight", height);

    // Leaving the scale factor out when none is given exercises the case where that key is absent.
    if (scaleFactor != nullptr)
        values.set ("windowScaleFactor", scaleFactor);

    return values;
}

TEST_F (EditorShell, OpensAtTheStoredSizeWhenItIsValidAndSavesWhatItOpensAt)
{
    // Worked numbers: 1000 x 715 has a ratio near 1.3986 and fits, while 1000 x 600 is about 1.667
    // and is refused. 1921 exceeds the 1920 width limit, and 349 x 250 is the minimum, which is
    // saved elsewhere but never restored. Every refused case falls back to 800 x 572.
    const struct
    {
        const char* name;
        std::optional<juce::StringPairArray> stored; // none: no settings file
        int expectedWidth, expectedHeight;
    } cases[] = {
        { "no settings file", std::nullopt, 800, 572 },
        { "1000 x 715 (ratio 1.3986)", sizeSettings ("1000", "715"), 1000, 715 },
        { "1000 x 600 is off the aspect", sizeSettings ("1000", "600"), 800, 572 },
        { "1919 x 1373", sizeSettings ("1919", "1373"), 1919, 1373 },
        { "1921 x 1373 is too wide", sizeSettings ("1921", "1373"), 800, 572 },
        { "1600 x 1144 at scale factor 2", sizeSettings ("1600", "1144", "2"), 800, 572 },
        { "scale factor below 1 counts as 1", sizeSettings ("1000", "715", "0.5"), 1000, 715 },
        { "349 x 250 is saved but not restored", sizeSettings ("349", "250"), 800, 572 },
        { "scale factor nan", sizeSettings ("1000", "715", "nan"), 1000, 715 },
        { "scale factor inf", sizeSettings ("1000", "715", "inf"), 1000, 715 },
        { "not numbers", sizeSettings ("wide", "tall"), 800, 572 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Deleting first keeps one case's file from leaking into the next, so the case with no
        // stored value really starts without a file.
        settingsFile().deleteFile();

        if (c.stored.has_value())
            storeSettings (*c.stored);

        {
            AudioProcessorEditor editor (processor, offline());
            EXPECT_EQ (editor.getWidth(), c.expectedWidth);
            EXPECT_EQ (editor.getHeight(), c.expectedHeight);
        }

        // Read after the editor is destroyed: whatever it opened at, including the fallback, is
        // what must now be stored, with the scale factor written as 1.
        const auto saved = storedSize();
        EXPECT_EQ (saved.width, c.expectedWidth);
        EXPECT_EQ (saved.height, c.expectedHeight);
        EXPECT_EQ (saved.scaleFactor, 1.0);
    }
}

TEST_F (EditorShell, OpeningAtTheStoredSizeLeavesTheFileUntouched)
{
    // Any save on the way to the final size (the resize limits moving a
    // zero-sized window to 349 x 250, the default before the stored size)
    // would rewrite the file.
    WindowSize::save (1000, 715);
    // With the file backdated, an unchanged time after the editor closes proves that it never
    // saved.
    const auto longAgo = juce::Time (2001, 0, 1, 0, 0);
    ASSERT_TRUE (settingsFile().setLastModificationTime (longAgo));

    {
        AudioProcessorEditor editor (processor, offline());
        EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 1000, 715));
    }

    EXPECT_EQ (settingsFile().getLastModificationTime(), longAgo);
}

TEST_F (EditorShell, OnlyASizeWithinTheLimitsAndOfTheRightAspectIsSaved)
{
    const struct
    {
        int width, height;
        bool saved;
    } forcedSizes[] = {
        { 1000, 715, true },
        { 349, 250, true },
        { 1920, 1373, true },
        { 1000, 600, false }, // a host forcing another shape must not erase the user's size
        { 600, 1000, false },
        { 300, 215, false },
        { 2000, 1431, false },
    };

    // A single editor is reused, and each setSize runs the editor's own resize handling, which
    // decides whether to save.
    AudioProcessorEditor editor (processor, offline());

    for (const auto& forced : forcedSizes)
    {
        SCOPED_TRACE (juce::String (forced.width) + " x " + juce::String (forced.height));
        // Resetting the stored size to 1000 x 715 each round gives every case the same before
        // value, so a refused size shows up as unchanged. Worked: 1920 x 1373 is about 1.3984 and
        // sits at the maximum, 300 x 215 is under the minimum and 2000 x 1431 is over the maximum.
        storeSettings (sizeSettings ("1000", "715", "1"));
        const auto before = storedSize();

        editor.setSize (forced.width, forced.height);

        const auto after = storedSize();
        EXPECT_EQ (after.width, forced.saved ? forced.width : before.width);
        EXPECT_EQ (after.height, forced.saved ? forced.height : before.height);
    }
}

TEST_F (EditorShell, TheWindowKeepsItsAspectWithinItsLimits)
{
    AudioProcessorEditor editor (processor, offline());
    auto* constrainer = editor.getConstrainer();
    ASSERT_NE (constrainer, nullptr);

    EXPECT_NEAR (constrainer->getFixedAspectRatio(), 1.39794, 1.0e-6);
    EXPECT_EQ (constrainer->getMinimumWidth(), 349);
    EXPECT_EQ (constrainer->getMinimumHeight(), 250);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1920);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1373);
    EXPECT_TRUE (editor.isResizable());
}

TEST_F (EditorShell, OpenEditorsAreCountedAndTheWaveformFeedRunsOnlyWhileOneIsOpen)
{
    testing_support::PreparedProcessor prepared;
    testing_support::setParameter (prepared.processor, "eqMix", 100.0f); // at 0 the wet path does not run
    auto& count = prepared.processor.waveform.openEditorCount;
    // Ignores its first argument and gives sample i the value 0.5 sin(0.05 i), a steady tone.
    const auto tone = [] (int, long long i) { return 0.5f * std::sin (0.05f * (float) i); };
    // Empties the feed first so leftover samples from an earlier run cannot count. It then runs
    // two blocks of the tone and reports whether anything new arrived.
    const auto feedsTheWaveform = [&]
    {
        std::vector<float> drained ((size_t) WaveformFeed::capacity);
        prepared.processor.waveform.pop (drained.data(), WaveformFeed::capacity);
        prepared.run (2, tone);
        return prepared.processor.waveform.getNumReady() > 0;
    };

    // With no editor open, the feed stays empty even though audio runs.
    EXPECT_FALSE (feedsTheWaveform());

    auto first = std::make_unique<AudioProcessorEditor> (prepared.processor, offline());
    auto second = std::make_unique<AudioProcessorEditor> (prepared.processor, offline());
    EXPECT_EQ (count.load(), 2);
    EXPECT_TRUE (feedsTheWaveform());

    first.reset();
    EXPECT_EQ (count.load(), 1);
    EXPECT_TRUE (feedsTheWaveform());

    // Should anything have unbalanced the count, closing never takes it below 0.
    count = 0;
    second.reset();
    EXPECT_EQ (count.load(), 0);
    EXPECT_FALSE (feedsTheWaveform());
}

/** Records what the host hears of one parameter. */
struct HostView final : juce::AudioProcessorParameter::Listener
{
    // Registers in the constructor and unregisters in the destructor, so a HostView must not
    // outlive the parameter it references.
    explicit HostView (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~HostView() override { parameter.removeListener (this); }

    // Records, in order, the normalised value the host receives, one entry per notification.
    void parameterValueChanged (int, float newValue) override { values.push_back (newValue); }
    void parameterGestureChanged (int, bool) override {}

    juce::AudioProcessorParameter& parameter;
    std::vector<float> values;
};

TEST_F (EditorShell, TheControlsWriteTheirParametersAndOpenShowingThem)
{
    testing_support::setParameter (processor, "eqMix", 80.0f);
    testing_support::setParameter (processor, "outputGain", -3.0f);

    AudioProcessorEditor editor (processor, offline());
    auto& view = *editor.getMainView();
    EXPECT_EQ (view.getKnob().getValue(), 80.0);
    EXPECT_NEAR (view.getGainSlider().getValue(), -3.0, 1.0e-6);

    // The listeners attach after the editor has opened, so only the control moves below are
    // recorded.
    HostView mixHost (*processor.apvts.getParameter ("eqMix"));
    HostView gainHost (*processor.apvts.getParameter ("outputGain"));

    view.getKnob().setValue (50.0, juce::sendNotificationSync);
    view.getGainSlider().setValue (6.0, juce::sendNotificationSync);

    ASSERT_EQ (mixHost.values.size(), 1u);
    EXPECT_FLOAT_EQ (mixHost.values.front(), 0.4f); // 50 of 0 ... 125
    ASSERT_EQ (gainHost.values.size(), 1u);
    EXPECT_FLOAT_EQ (gainHost.values.front(), 0.75f); // +6 of -12 ... +12
    // The raw value is in the parameter's own units, 50, while the host saw 0.4.
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("eqMix")->load(), 50.0f);

    // Moved by the program without notification, as the frame mirrors the host: nothing goes back.
    view.getKnob().setValue (90.0, juce::dontSendNotification);
    EXPECT_EQ (mixHost.values.size(), 1u);
}

TEST_F (EditorShell, TheEditorOpensShowingTheGlowOfABoostedMix)
{
    // 125 is the top of the mix range, per the 0 ... 125 noted in the parameter test, and must
    // show a full overdrive blend as soon as the editor opens.
    testing_support::setParameter (processor, "eqMix", 125.0f);

    AudioProcessorEditor editor (processor, offline());
    EXPECT_FLOAT_EQ (editor.getMainView()->getBackground().getGlow().overdriveBlend, 1.0f);
}

TEST_F (EditorShell, TheBypassOverlayDimsEverythingAndLetsClicksThrough)
{
    HostBypassOverlayComponent overlay;
    overlay.setSize (4, 4);

    // The image starts fully transparent and is filled white, so the overlay is painted over a
    // known opaque background.
    juce::Image image (juce::Image::ARGB, 4, 4, true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colours::white);
        overlay.paint (g);
    }

    // White under black at 0x33, then grey 0x80 at 0x73.
    const auto expected = 255.0 * (1.0 - 0x33 / 255.0) * (1.0 - 0x73 / 255.0) + 0x80 * (0x73 / 255.0);
    // Worked: 255 x 0.8 gives 204 under the black, 204 x 0.549 leaves about 112 under the grey,
    // and adding 128 x 0.451, about 57.7, gives roughly 169.7, with 1.5 allowed for rounding.
    const auto pixel = image.getPixelAt (2, 2);
    EXPECT_EQ (pixel.getAlpha(), 255);
    EXPECT_NEAR (pixel.getRed(), expected, 1.5);
    EXPECT_EQ (pixel.getRed(), pixel.getGreen());
    EXPECT_EQ (pixel.getRed(), pixel.getBlue());

    AudioProcessorEditor editor (processor, offline());
    editor.setVisible (true);
    auto& shown = editor.getHostBypassOverlay();
    // Hidden when the editor first opens.
    EXPECT_FALSE (shown.isVisible());

    shown.setVisible (true);
    shown.toFront (false);
    const auto centre = editor.getLocalBounds().getCentre();
    // Even when visible and in front, the overlay is not what a click at the centre hits; the hit
    // lands on the main view or one of its children.
    EXPECT_NE (editor.getComponentAt (centre), &shown);
    EXPECT_TRUE (editor.getMainView()->isParentOf (editor.getComponentAt (centre))
                 || editor.getComponentAt (centre) == editor.getMainView());
    EXPECT_FALSE (shown.getWantsKeyboardFocus());
}
} // namespace
