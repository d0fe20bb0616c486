#pragma once

#include "editor/frame/FrameCallback.h"
#include "editor/frame/FramePacer.h"
#include "editor/mainview/FullUiComponent.h"
#include "editor/shell/HostBypassOverlayComponent.h"
#include "editor/mainview/MainViewEnvironment.h"
#include "theme/Styles.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class AudioProcessor;

/** The plug-in's editor window: a thin shell around the main view. It keeps
    the window's aspect ratio within its limits, reopens at the size the user
    last gave it, connects the knob and the slider to their parameters, and
    lays the bypass overlay over everything while the host bypasses the
    plug-in. Every user change of a control reaches the host inside a change
    gesture. While it exists it is counted in the processor's openEditorCount,
    which lets the audio thread feed the waveform display. */
class AudioProcessorEditor final : public juce::AudioProcessorEditor
{
public:
    explicit AudioProcessorEditor (AudioProcessor&, MainViewEnvironment = {});
    ~AudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;

    /** One display frame's work at the given time in seconds: the display
        refresh calls it with the real time, offline renderings with theirs. */
    void runFrame (double nowSeconds);

    HostBypassOverlayComponent& getHostBypassOverlay() noexcept { return hostBypassOverlay; }
    FullUiComponent* getMainView() noexcept { return mainView.get(); }
    const FrameCallback* getFrameCallback() const noexcept { return frameCallback.get(); }

private:
    void connectControlsToParameters();
    void onDisplayRefresh();
    double displayRefreshRate() const;

    Styles styles;
    AudioProcessor& audioProcessor;
    HostBypassOverlayComponent hostBypassOverlay;
    std::unique_ptr<FullUiComponent> mainView;
    bool sizePersistenceEnabled = false;
    std::unique_ptr<FrameCallback> frameCallback; // holds references into mainView
    FramePacer framePacer;

    // Declared after mainView, so destroyed before it: no frame runs against a
    // main view that is gone.
    juce::VBlankAttachment vBlankAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioProcessorEditor)
};
