#include "editor/shell/AudioProcessorEditor.h"

#include "editor/settings/UserSettings.h"
#include "editor/shell/WindowSize.h"
#include "processor/AudioProcessor.h"
#include "processor/Parameters.h"

AudioProcessorEditor::AudioProcessorEditor (AudioProcessor& p, MainViewEnvironment environment)
    : juce::AudioProcessorEditor (p),
      audioProcessor (p),
      vBlankAttachment (this, [this] { onDisplayRefresh(); })
{
    audioProcessor.waveform.openEditorCount.fetch_add (1);
    setLookAndFeel (&styles);

    mainView = std::make_unique<FullUiComponent> (tvui::Palette {}, std::move (environment));
    addAndMakeVisible (*mainView);
    addChildComponent (hostBypassOverlay);
    hostBypassOverlay.setAccessible (false); // decoration
    frameCallback = std::make_unique<FrameCallback> (audioProcessor, *mainView, hostBypassOverlay);

    connectControlsToParameters();
    setWantsKeyboardFocus (true);

    const auto firstSize = WindowSize::restore (*openUserSettings());

    setResizable (false, true);
    getConstrainer()->setFixedAspectRatio (WindowSize::aspectRatio);
    setResizeLimits (WindowSize::minimumWidth, WindowSize::minimumHeight, WindowSize::maximumWidth, WindowSize::maximumHeight);
    setSize (firstSize.getWidth(), firstSize.getHeight());

    sizePersistenceEnabled = true;
    WindowSize::save (getWidth(), getHeight());
}

AudioProcessorEditor::~AudioProcessorEditor()
{
    // Never below 0, even if a host were to unbalance construction and destruction.
    auto count = audioProcessor.waveform.openEditorCount.load();
    while (count > 0 && ! audioProcessor.waveform.openEditorCount.compare_exchange_weak (count, count - 1))
    {
    }

    setLookAndFeel (nullptr);
}

void AudioProcessorEditor::connectControlsToParameters()
{
    const auto connect = [this] (juce::Slider& control, UserGesture& gesture, const char* id)
    {
        // The processor outlives its editors, so the parameter outlives the
        // control, whose gesture may still end while it is destroyed.
        auto* parameter = audioProcessor.apvts.getParameter (id);
        gesture.onBegin = [parameter] { parameter->beginChangeGesture(); };
        gesture.onEnd = [parameter] { parameter->endChangeGesture(); };

        // A change outside a press, wheel or key gesture (a reset, a typed
        // value) is a gesture of its own: the host never sees one unbracketed.
        control.onValueChange = [parameter, &control, &gesture]
        {
            gesture.perform ([&] { parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) control.getValue())); });
        };
    };

    connect (mainView->getKnob(), mainView->getKnob().getUserGesture(), Parameters::eqMix.id);
    connect (mainView->getGainSlider(), mainView->getGainSlider().getUserGesture(), Parameters::outputGain.id);

    frameCallback->mirrorParameters();
}

void AudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void AudioProcessorEditor::resized()
{
    if (mainView != nullptr)
        mainView->setBounds (getLocalBounds());

    hostBypassOverlay.setBounds (getLocalBounds());

    if (sizePersistenceEnabled)
        WindowSize::save (getWidth(), getHeight());
}

void AudioProcessorEditor::onDisplayRefresh()
{
    const auto now = juce::Time::getMillisecondCounterHiRes() * 0.001;

    if (framePacer.isDue (now, displayRefreshRate()))
        runFrame (now);
}

double AudioProcessorEditor::displayRefreshRate() const
{
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (getScreenBounds()))
        return display->verticalFrequencyHz.value_or (0.0);

    return 0.0;
}

bool AudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    // The editor itself holds the focus only until Tab moves it into the main view.
    if (key.getKeyCode() != juce::KeyPress::tabKey || ! hasKeyboardFocus (false))
        return false;

    mainView->focusFirstElement (! key.getModifiers().isShiftDown());
    return true;
}

void AudioProcessorEditor::runFrame (double nowSeconds)
{
    if (frameCallback != nullptr)
        frameCallback->run (nowSeconds);
}
