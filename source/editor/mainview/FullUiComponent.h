#pragma once

#include "editor/mainview/CanvasTitles.h"
#include "editor/mainview/MainViewBackground.h"
#include "editor/mainview/MainViewEnvironment.h"
#include "editor/mainview/MainViewLayout.h"
#include "editor/update/UpdateCheck.h"
#include "controls/ButtonArea.h"
#include "controls/KnobComponent.h"
#include "controls/SliderComponent.h"
#include "displays/DropdownMenuComponent.h"
#include "displays/MeterComponent.h"
#include "displays/WaveComponent.h"
#include "theme/EmbeddedFonts.h"
#include "theme/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The whole visible interface: the animated figure, the mix knob, the level
    meter, the gain slider and the settings menu on a letterboxed canvas, with
    the background, the title, the maker's name, the menu button and, once the
    update check has found a newer version, a clickable update notice. It
    applies and remembers the menu's two settings.

    Tab and Shift-Tab move the keyboard focus through the knob, the slider,
    the update notice when shown, the menu button and the open menu's items,
    and round again; Escape closes the open menu. */
class FullUiComponent final : public juce::Component,
                              private juce::Slider::Listener
{
public:
    explicit FullUiComponent (const tvui::Palette&, MainViewEnvironment = {});
    ~FullUiComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;

    /** Gives the keyboard focus to the first element (forwards) or the last. */
    void focusFirstElement (bool forwards);

    KnobComponent& getKnob() noexcept { return knob; }
    SliderComponent& getGainSlider() noexcept { return gainSlider; }
    MeterComponent& getMeter() noexcept { return meter; }
    WaveComponent& getWave() noexcept { return wave; }
    DropdownMenuComponent& getMenu() noexcept { return menu; }
    ButtonArea& getMenuButtonArea() noexcept { return menuButtonArea; }
    ButtonArea& getUpdateNoticeArea() noexcept { return updateNoticeArea; }

    /** Follows the knob's value with the background's overdrive glow; called
        after the knob is moved without notification. */
    void updateOverdriveGlow();

    /** What the update check found: a newer version shows the notice. */
    void handleUpdateCheckResult (bool updateAvailable, const juce::String& version);

    /** Opens or closes the settings menu, as a click on the menu button does. */
    void toggleMenu();
    void closeMenu();

    bool isMenuOpen() const noexcept { return menuOpen; }
    bool isKnobAnimationOn() const noexcept { return knobAnimationOn; }
    bool isUpdateNoticeHovered() const noexcept { return updateNoticeHovered; }
    juce::Rectangle<int> getContentBounds() const noexcept { return contentBounds; }
    juce::Rectangle<float> getMenuButtonBounds() const noexcept { return menuButtonBounds; }
    juce::Rectangle<float> getUpdateNoticeBounds() const noexcept { return updateNoticeBounds; }
    const MainViewBackground& getBackground() const noexcept { return background; }
    const CanvasTitles& getTitles() const noexcept { return titles; }

    /** The update notice's text, font and measured width for the current canvas. */
    static juce::String updateNoticeText (const juce::String& version);
    juce::Font updateNoticeFont() const;

private:
    void sliderValueChanged (juce::Slider*) override;

    void layoutUpdateNotice();
    void layoutMenu();
    float focusMarkThickness() const;
    void checkForUpdates();
    void openWebPage (const juce::String& path) const;
    void openDownloadPage();
    /** Marks the canvas picture for painting again, and repaints. */
    void canvasChanged();
    void paintOverlays (juce::Graphics&);
    void paintMenuButton (juce::Graphics&) const;
    void paintUpdateNotice (juce::Graphics&) const;

    tvui::Palette palette;
    MainViewEnvironment environment;
    std::shared_ptr<tvui::EmbeddedFonts> fonts;

    WaveComponent wave;
    KnobComponent knob;
    MeterComponent meter;
    SliderComponent gainSlider;
    DropdownMenuComponent menu;
    // The painted menu button and update notice, as the keyboard and screen readers find them.
    ButtonArea menuButtonArea { "Settings", ButtonArea::Kind::button };
    ButtonArea updateNoticeArea { {}, ButtonArea::Kind::button };

    juce::Rectangle<int> contentBounds;
    bool menuOpen = false;
    bool knobAnimationOn = true;
    bool updateAvailable = false;
    juce::Rectangle<float> menuButtonBounds;
    juce::Rectangle<float> updateNoticeBounds;
    juce::String latestVersion;
    juce::String noticeText; // laid out with the notice, so that paint only draws
    juce::Font noticeFont { juce::FontOptions() };
    bool updateNoticeHovered = false;

    MainViewBackground background;
    CanvasTitles titles;

    std::unique_ptr<Update::UpdateCheckThread> updateChecker;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FullUiComponent)
};
