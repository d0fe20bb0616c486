/*
 * Assembles the main view: the figure, knob, meter, slider and menu become children, the figure is
 * given the background's cached canvas picture to paint behind itself and the knob's face to blend
 * in front, and the two menu settings are read back from the user settings. Layout runs from
 * resized through MainViewLayout into contentBounds, the painted button and notice rectangles, and
 * the background's layout. Anything that changes what is painted over the canvas goes through
 * canvasChanged, so the background repaints its picture. The view listens to its children's mouse
 * events too, which drive hover, the menu and the notice. An update check runs on its own thread
 * and reports back through a SafePointer, so a result that arrives after the view is gone is
 * dropped.
 */
#include "editor/mainview/FullUiComponent.h"

#include "editor/settings/UserSettings.h"
#include "processor/Parameters.h"

namespace
{
// The keys the menu's two settings are stored under; a renamed key reads as the default (on), and
// any value already saved under the old key is lost.
constexpr auto knobAnimationKey = "knobAnimationEnabled";
constexpr auto softStopKey = "softStopAt100Enabled";

MeterConfig outputMeterConfig()
{
    return { 25, -24.0f, 0.0f, 0, 6.0f };
}

std::vector<ScaleMark> meterScale()
{
    return { { 0.0f, "0", true }, { -6.0f, "-6", false }, { -12.0f, "-12", true },
             { -18.0f, "-18", false }, { -24.0f, "-24", true } };
}

// Range, default and step come from the parameter itself, so the slider follows the processor's
// definition; the marks span +12 to -12.
SliderComponent::Options gainSliderOptions()
{
    const auto& gain = Parameters::outputGain;
    return { gain.minimum, gain.maximum, gain.defaultValue, gain.interval, "Output",
             { { 12.0f, "+12", true }, { 6.0f, "+6", false }, { 0.0f, "0", true },
               { -6.0f, "-6", false }, { -12.0f, "-12", true } } };
}
} // namespace

// Children receive the member palette, not p; this works only because palette and fonts are
// declared before every member that is built from them.
FullUiComponent::FullUiComponent (const tvui::Palette& p, MainViewEnvironment env)
    : palette (p),
      environment (std::move (env)),
      fonts (tvui::EmbeddedFonts::getInstance()),
      knob (palette),
      meter (palette, outputMeterConfig(), meterScale()),
      gainSlider (palette, gainSliderOptions()),
      menu (true),
      background (palette),
      titles (palette, fonts)
{
    wave.layers = makeFigureLayers();

    addAndMakeVisible (wave);
    addAndMakeVisible (knob);
    addAndMakeVisible (meter);
    addAndMakeVisible (gainSlider);
    // Added hidden: the notice appears only once an update is found, and the menu only when it is
    // opened.
    addChildComponent (updateNoticeArea);
    addAndMakeVisible (menuButtonArea);
    addChildComponent (menu);

    // The menu too: its shadow margin lies over the update notice.
    for (auto* child : std::initializer_list<juce::Component*> { &wave, &knob, &meter, &gainSlider, &menu })
        child->addMouseListener (this, false);

    // These children promise JUCE not to draw outside their bounds, so no clip region is set up
    // for each of their paints.
    for (auto* child : std::initializer_list<juce::Component*> { &knob, &meter, &gainSlider })
        child->setPaintingIsUnclipped (true);

    // The letterbox and the canvas cover every pixel: nothing beneath needs painting.
    setOpaque (true);

    // The figure covers the whole canvas; without this its own (default)
    // cursor would hide the pointing hand over the menu button and the notice.
    wave.setMouseCursor (juce::MouseCursor::ParentCursor);

    // Knob moves reach sliderValueChanged, which drives the background's glow; the destructor
    // removes this listener again.
    knob.addListener (this);

    // The figure paints the canvas beneath it: the background with the
    // texts and buttons over it.
    background.setOverlayPainter ([this] (juce::Graphics& g) { paintOverlays (g); });
    // The wave asks for a whole-number device scale; the background is handed it as a float and
    // returns its cached canvas picture.
    wave.setBackdrop ({ [this] (int physicalScale) -> const juce::Image& { return background.pictureFor ((float) physicalScale); },
                        [this] (juce::Graphics& g)
                        {
                            // The wave's bounds are contentBounds, so moving the origin back by
                            // that position lets the background draw in this component's
                            // coordinates, which it expects.
                            g.setOrigin (-contentBounds.getPosition());
                            background.draw (g);
                        } });

    // The figure lies behind the knob: while the knob's value rests, the wave
    // blends the knob's face over the figure in the same pixels, and the knob
    // adds its dot, value and focus ring.
    wave.setFront ([this] (float physicalScale) -> WaveComponent::FrontPicture
    {
        const auto face = knob.getFaceAt (physicalScale);
        // The knob's offset from the wave in logical pixels, scaled to device pixels by the
        // rounded scale: a knob at (120, 80) within the wave at scale 2 lands at (240, 160), added
        // to the face's own origin.
        const auto knobPixels = (knob.getPosition() - wave.getPosition()) * juce::roundToInt (physicalScale);
        return { face.picture, face.origin + knobPixels };
    });

    knob.setTitle ("Mix");
    gainSlider.setTitle ("Output gain");
    meter.setTitle ("Output level");
    wave.setAccessible (false); // decoration

    setFocusContainerType (FocusContainerType::keyboardFocusContainer);
    int focusOrder = 0;

    // Numbers the elements 1 to 5 in this order, which is the Tab order the header describes.
    for (auto* element : std::initializer_list<juce::Component*> { &knob, &gainSlider, &updateNoticeArea, &menuButtonArea, &menu })
        element->setExplicitFocusOrder (++focusOrder);

    menuButtonArea.onPress = [this]
    {
        // Read before toggling: only a press that came from the keyboard moves the focus into the
        // menu's first item; a mouse press leaves the focus where it is.
        const auto fromKeyboard = menuButtonArea.hasKeyboardFocus (false);
        toggleMenu();

        if (menuOpen && fromKeyboard)
            menu.getItemArea (0).grabKeyboardFocus();
    };

    updateNoticeArea.onPress = [this] { openDownloadPage(); };

    {
        // Both settings default to on when nothing has been stored yet.
        const auto settings = openUserSettings();
        knobAnimationOn = settings->getBoolValue (knobAnimationKey, true);
        const auto softStopOn = settings->getBoolValue (softStopKey, true);

        wave.setVisible (knobAnimationOn);
        knob.setFacePaintedBehind (knobAnimationOn);
        menu.setKnobAnimationEnabled (knobAnimationOn);
        knob.setSoftStopEnabled (softStopOn);
        menu.setSoftStopEnabled (softStopOn);
    }

    // contentBounds is still empty here; resized lays the menu out again once the view has a size.
    layoutMenu();

    // Each setting is applied to every part it affects, the menu included so that its own state
    // stays in step, and then stored.
    menu.onKnobAnimationChanged = [this] (bool on)
    {
        knobAnimationOn = on;
        wave.setVisible (on);
        knob.setFacePaintedBehind (on);
        menu.setKnobAnimationEnabled (on);
        repaint();
        writeBoolSetting (knobAnimationKey, on);
    };

    menu.onSoftStopChanged = [this] (bool on)
    {
        knob.setSoftStopEnabled (on);
        menu.setSoftStopEnabled (on);
        writeBoolSetting (softStopKey, on);
    };

    menu.onAction = [this] (DropdownMenuComponent::Action action)
    {
        // Any other action passes an empty path, which opens the site's base address.
        openWebPage (action == DropdownMenuComponent::Action::openUserGuide ? "/oravel-manual" : "");
    };

    menu.onDismiss = [this] { closeMenu(); };

    setWantsKeyboardFocus (true);
    checkForUpdates();
}

FullUiComponent::~FullUiComponent()
{
    // Waits for a running check, whose result then never arrives.
    updateChecker.reset();
    knob.removeListener (this);
}

void FullUiComponent::checkForUpdates()
{
    // With no address there is no check, and the notice never appears.
    if (environment.updateCheckAddress.isEmpty())
        return;

    // The SafePointer turns a result that arrives after the view is deleted into a no-op.
    auto onResult = [safeThis = juce::Component::SafePointer<FullUiComponent> (this)] (bool available, juce::String version)
    {
        if (safeThis != nullptr)
            safeThis->handleUpdateCheckResult (available, version);
    };

    updateChecker = std::make_unique<Update::UpdateCheckThread> (environment.updateCheckAddress, JucePlugin_VersionString,
                                                                 std::move (onResult));
    updateChecker->startThread (juce::Thread::Priority::normal);
}

void FullUiComponent::handleUpdateCheckResult (bool available, const juce::String& version)
{
    // A false result changes nothing; the notice stays hidden.
    if (! available)
        return;

    updateAvailable = true;
    latestVersion = version;
    // The notice is laid out, with its text measured, before it is shown; canvasChanged then
    // repaints it into the background's picture.
    layoutUpdateNotice();
    updateNoticeArea.setTitle (updateNoticeText (version));
    updateNoticeArea.setVisible (true);
    canvasChanged();
}

void FullUiComponent::openWebPage (const juce::String& path) const
{
    // Without an opener the links do nothing; the path is appended to the site's base address.
    if (environment.openWebPage != nullptr)
        environment.openWebPage (juce::URL (juce::String (ORAVEL_WEBSITE) + path));
}

void FullUiComponent::openDownloadPage()
{
    // The menu is closed first, so its state and focus are reset before the page opens.
    closeMenu();
    openWebPage ("/downloads/oravel");
}

//==============================================================================
void FullUiComponent::resized()
{
    const auto placement = MainViewLayout::place (getWidth(), getHeight());
    contentBounds = placement.contentBounds;
    // The background keeps its pictures unless the component size or the canvas has changed.
    background.setLayout (getLocalBounds(), contentBounds);

    wave.setBounds (contentBounds);
    wave.setCentreAndRadius (placement.waveCentre, placement.waveRadius);
    meter.setBounds (placement.meter);
    knob.setBounds (placement.knob);
    gainSlider.setBounds (placement.gainSlider);

    // The figure spreads around the knob, whose body hides its middle.
    wave.setHiddenArea ((knob.getOpaqueArea() + (knob.getPosition() - wave.getPosition()).toFloat()).getLargestIntegerWithin());
    // Kept as floats for hit-testing and painting; the ButtonArea gets the smallest whole-pixel
    // rectangle that contains them, for focus and screen readers.
    menuButtonBounds = placement.menuButton;
    menuButtonArea.setBounds (menuButtonBounds.getSmallestIntegerContainer());
    menuButtonArea.setFocusMark (palette.blue7, 0.25f * menuButtonBounds.getWidth(), focusMarkThickness());

    // The notice and the menu are placed from contentBounds and menuButtonBounds, so they must
    // follow those assignments; overlaysChanged comes last because the button and notice may have
    // moved.
    layoutUpdateNotice();
    layoutMenu();
    background.overlaysChanged();
}

juce::String FullUiComponent::updateNoticeText (const juce::String& version)
{
    return "Update to version " + version;
}

juce::Font FullUiComponent::updateNoticeFont() const
{
    const auto size = MainViewLayout::noticeFontSize (contentBounds);
    // An empty canvas gives a size of 0; the height is kept at 0.1 or more.
    return fonts->getFont ("Rubik-Medium", "Rubik", size).withHeight (juce::jmax (size, 0.1f));
}

void FullUiComponent::layoutUpdateNotice()
{
    // No version yet: the notice gets empty bounds, so it can be neither hovered nor clicked.
    if (latestVersion.isEmpty())
    {
        updateNoticeBounds = {};
        updateNoticeArea.setBounds ({});
        return;
    }

    noticeText = updateNoticeText (latestVersion);
    noticeFont = updateNoticeFont();

    // Measured as drawText lays it out, and rounded up, so that a text that
    // fits is never shortened.
    const auto textWidth = (float) juce::GlyphArrangement::getStringWidthInt (noticeFont, noticeText);
    updateNoticeBounds = MainViewLayout::updateNoticeBounds (contentBounds, menuButtonBounds, textWidth);

    // The mark surrounds the notice's own outline.
    const auto markGap = 2.0f * focusMarkThickness();
    const auto s = (float) contentBounds.getHeight() / MainViewLayout::designHeight;
    updateNoticeArea.setBounds (updateNoticeBounds.expanded (markGap).getSmallestIntegerContainer());
    // 4·s is the corner radius paintUpdateNotice uses, grown by the same gap the bounds were
    // expanded by.
    updateNoticeArea.setFocusMark (palette.blue7, 4.0f * s + markGap, focusMarkThickness());
}

float FullUiComponent::focusMarkThickness() const
{
    // Two pixels at the design height, scaled with the canvas but never below 1.5: at half the
    // design height the raw value of 1 becomes 1.5.
    return juce::jmax (1.5f, 2.0f * (float) contentBounds.getHeight() / MainViewLayout::designHeight);
}

void FullUiComponent::layoutMenu()
{
    // Also called while the menu is closed, so its bounds always follow the canvas and the button.
    menu.setBounds (MainViewLayout::menuBounds (contentBounds, menuButtonBounds, menu.getDesignHeight()));
}

//==============================================================================
void FullUiComponent::toggleMenu()
{
    menuOpen = ! menuOpen;
    layoutMenu();
    menu.setVisible (menuOpen);

    // Raised above its siblings without taking the keyboard focus.
    if (menuOpen)
        menu.toFront (false);

    repaint();
}

void FullUiComponent::closeMenu()
{
    // The focus goes back to the button the menu came from.
    if (menu.hasKeyboardFocus (true))
        menuButtonArea.grabKeyboardFocus();

    // The focus check above must run before the menu is hidden, while its items can still hold the
    // focus.
    menuOpen = false;
    layoutMenu();
    menu.setVisible (false);
    repaint();
}

void FullUiComponent::updateOverdriveGlow()
{
    // setGlow reports a change only beyond 0.0001, so a knob that barely moves repaints nothing.
    if (background.setGlow (MainViewLayout::overdriveGlowFor (knob.getValue())))
        repaint();
}

void FullUiComponent::sliderValueChanged (juce::Slider* slider)
{
    if (slider == &knob)
        updateOverdriveGlow();
}

//==============================================================================
void FullUiComponent::mouseMove (const juce::MouseEvent& e)
{
    // The events also come from children this view listens to, so the position is converted to
    // this component's coordinates.
    const auto position = e.getEventRelativeTo (this).position;
    const auto hovered = updateAvailable && updateNoticeBounds.contains (position);

    // Only a change of hover state repaints the canvas picture.
    if (hovered != updateNoticeHovered)
    {
        updateNoticeHovered = hovered;
        canvasChanged();
    }

    // The hand also shows over the menu button, which is painted rather than a child with its own
    // cursor.
    setMouseCursor (hovered || menuButtonBounds.contains (position) ? juce::MouseCursor::PointingHandCursor
                                                                    : juce::MouseCursor::NormalCursor);
}

void FullUiComponent::mouseExit (const juce::MouseEvent&)
{
    if (updateNoticeHovered)
    {
        updateNoticeHovered = false;
        canvasChanged();
    }

    setMouseCursor (juce::MouseCursor::NormalCursor);
}

void FullUiComponent::mouseUp (const juce::MouseEvent& e)
{
    // Converted as in mouseMove, since the click may have landed on a child.
    const auto position = e.getEventRelativeTo (this).position;

    // Tested before the menu check below: the menu's margin can lie over the notice, and the
    // notice must still take that click.
    if (updateAvailable && updateNoticeBounds.contains (position))
    {
        openDownloadPage();
        return;
    }

    // The menu handles its own clicks (one on its margin dismisses it); only a
    // click on the notice beneath that margin is the main view's as well.
    if (e.eventComponent == &menu)
        return;

    if (menuButtonBounds.contains (position))
    {
        toggleMenu();
    }
    else if (menuOpen && ! menu.getBounds().toFloat().contains (position))
    {
        // Also ends an open menu when a drag of the knob or the slider ends.
        closeMenu();
    }
}

bool FullUiComponent::keyPressed (const juce::KeyPress& key)
{
    // Escape is taken only while the menu is open; otherwise it is passed on.
    if (key == juce::KeyPress::escapeKey && menuOpen)
    {
        closeMenu();
        return true;
    }

    // Tab from an element moves on by itself; from the view, into the elements.
    if (key.getKeyCode() == juce::KeyPress::tabKey && hasKeyboardFocus (false))
    {
        // Tab enters at the first element and Shift-Tab at the last.
        focusFirstElement (! key.getModifiers().isShiftDown());
        return true;
    }

    return false;
}

void FullUiComponent::focusFirstElement (bool forwards)
{
    // The elements in the traverser's order; with none, nothing takes the focus.
    const auto elements = createKeyboardFocusTraverser()->getAllComponents (this);

    if (! elements.empty())
        (forwards ? elements.front() : elements.back())->grabKeyboardFocus();
}

//==============================================================================
void FullUiComponent::canvasChanged()
{
    // The background marks its picture only when that picture holds the overlays; the repaint
    // always happens.
    background.overlaysChanged();
    repaint();
}

void FullUiComponent::paint (juce::Graphics& g)
{
    {
        // The letterbox around the canvas.
        const juce::Graphics::ScopedSaveState state (g);
        g.excludeClipRegion (contentBounds);
        g.fillAll (juce::Colour (0xff1a1a1a));
    }

    // The figure, when shown, paints the canvas beneath it itself.
    if (! wave.isVisible())
        background.draw (g);
}

void FullUiComponent::paintOverlays (juce::Graphics& g)
{
    // The device scale of this paint decides the resolution the titles are rendered at.
    const auto physicalScale = g.getInternalContext().getPhysicalPixelScaleFactor();

    // The titles are rendered again only when the canvas or the scale no longer matches what they
    // were built for.
    if (! titles.fits (contentBounds, physicalScale))
        titles.rebuild (contentBounds, physicalScale);

    // Titles first, then the button, then the notice, which is drawn on top.
    titles.draw (g);
    paintMenuButton (g);
    paintUpdateNotice (g);
}

void FullUiComponent::paintMenuButton (juce::Graphics& g) const
{
    // With an empty canvas s is 0 and there is nothing to draw.
    if (contentBounds.isEmpty())
        return;

    // Three dots of 5 design units at tops 21, 31 and 41; at s = 2 that gives diameter 10 at y +
    // 42, 62 and 82.
    const auto s = (float) contentBounds.getHeight() / MainViewLayout::designHeight;
    const auto diameter = 5.0f * s;
    const auto x = menuButtonBounds.getCentreX() - diameter / 2.0f;

    g.setColour (palette.violet2);

    for (const auto top : { 21.0f, 31.0f, 41.0f })
        g.fillEllipse (x, (float) contentBounds.getY() + top * s, diameter, diameter);
}

void FullUiComponent::paintUpdateNotice (juce::Graphics& g) const
{
    if (! updateAvailable || updateNoticeBounds.isEmpty())
        return;

    const auto s = (float) contentBounds.getHeight() / MainViewLayout::designHeight;
    const auto corner = 4.0f * s;
    // Never thinner than one pixel: at s = 0.5 the raw 0.625 becomes 1.
    const auto thickness = juce::jmax (1.25f * s, 1.0f);

    // A faint blue7 tint while hovered, otherwise blue0 at about three quarters opacity.
    g.setColour (updateNoticeHovered ? palette.blue7.withAlpha ((juce::uint8) 0x1f) : palette.blue0.withAlpha ((juce::uint8) 0xbf));
    g.fillRoundedRectangle (updateNoticeBounds, corner);

    g.setColour (palette.blue7);
    // Reduced by half the thickness, so the stroke, which is centred on the path, stays inside the
    // notice's bounds.
    g.drawRoundedRectangle (updateNoticeBounds.reduced (thickness / 2.0f), corner, thickness);

    g.setFont (noticeFont);
    // 10·s of padding at each side; the width measured in layoutUpdateNotice was rounded up, so
    // the text fits without being shortened by the ellipsis flag.
    g.drawText (noticeText, updateNoticeBounds.reduced (10.0f * s, 0.0f),
                juce::Justification::centred, true);
}
