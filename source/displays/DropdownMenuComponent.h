#pragma once

#include "controls/ButtonArea.h"
#include "theme/Shadows.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

/** The settings menu: a rounded panel with a drop shadow, two toggles, two
    links and the version label. The component is larger than its panel; a
    click on the margin around the panel counts as a click outside. It stores
    no settings and opens nothing itself: every change goes to its owner
    through the callbacks, and only a click (or its keyboard or screen-reader
    press) calls them. Each item is also a ButtonArea, so that the keyboard
    and screen readers reach it. */
class DropdownMenuComponent final : public juce::Component
{
public:
    enum Action
    {
        openWebsite = 0,
        openUserGuide = 1
    };

    struct MenuItem
    {
        enum Kind
        {
            toggle = 0,
            link = 1
        };

        juce::String text;
        Kind kind = toggle;
        Action action = openWebsite; // links only
        bool checked = false; // toggles only
        juce::Rectangle<float> bounds;
    };

    explicit DropdownMenuComponent (bool showKnobOptions);
    ~DropdownMenuComponent() override;

    std::function<void (bool)> onKnobAnimationChanged;
    std::function<void (bool)> onSoftStopChanged;
    std::function<void (Action)> onAction;
    std::function<void()> onDismiss;

    /** Set the check marks without calling the callbacks. */
    void setKnobAnimationEnabled (bool);
    void setSoftStopEnabled (bool);

    /** The panel's height in design units; the component is 290 x (72 + it). */
    float getDesignHeight() const noexcept;

    const std::vector<MenuItem>& getItems() const noexcept { return items; }
    juce::Rectangle<float> getPanelBounds() const noexcept { return panelBounds; }
    juce::Rectangle<float> getVersionLabelBounds() const noexcept { return versionLabelBounds; }
    /** The version label's text: the plug-in's version after a "v". */
    static juce::String getVersionText();
    /** The separators' rectangles in component coordinates; the first is empty without the knob options. */
    std::array<juce::Rectangle<float>, 2> getSeparatorBounds() const noexcept;
    int getHoveredIndex() const noexcept { return hoveredIndex; }
    int getRepaintRequestCount() const noexcept { return repaintRequestCount; }

    /** The item's keyboard and screen-reader element. */
    ButtonArea& getItemArea (size_t index) noexcept { return *itemAreas[index]; }

    /** Does what a click on the item does. */
    void activateItem (size_t index);

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    int itemIndexAt (juce::Point<float>) const noexcept;
    void setToggle (const juce::String& text, bool checked);
    void paintItem (juce::Graphics&, const MenuItem&, bool hovered, float s, const juce::Font&) const;
    void requestRepaint();

    std::vector<MenuItem> items;
    std::vector<std::unique_ptr<ButtonArea>> itemAreas; // one per item, in the same order
    tvui::DropShadow panelShadow;
    juce::Rectangle<float> panelBounds, versionLabelBounds;
    float firstSeparatorY = 0.0f, secondSeparatorY = 0.0f; // design units within the panel
    bool showKnobOptions;
    bool knobAnimation = true;
    bool softStop = true;
    int hoveredIndex = -1;

    // The link icons, parsed once; paint only transforms them.
    juce::Path websiteIcon, userGuideIcon;
    int repaintRequestCount = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DropdownMenuComponent)
};
