/*
 * Gives a component a desktop window whose peer has no native window behind it. OffscreenWindow
 * sizes itself to the content it holds and adds itself to the desktop. JUCE then asks
 * createNewPeer for a peer and gets an OffscreenPeer. That peer keeps only a rectangle and ignores
 * drawing and window requests.
 */
#include "common/OffscreenWindow.h"

namespace
{
/** A peer with no native window: always focused, never minimised, and every
    request to draw or move it ignored. */
class OffscreenPeer final : public juce::ComponentPeer
{
public:
    // Starts from the window's bounds; after that, only setBounds changes them.
    OffscreenPeer (juce::Component& window, int windowStyleFlags)
        : juce::ComponentPeer (window, windowStyleFlags),
          bounds (window.getBounds())
    {
    }

    using juce::ComponentPeer::globalToLocal;
    using juce::ComponentPeer::localToGlobal;

    // The peer itself serves as the handle, so it is never null.
    void* getNativeHandle() const override { return const_cast<OffscreenPeer*> (this); }
    void setVisible (bool) override {}
    void setTitle (const juce::String&) override {}
    void setBounds (const juce::Rectangle<int>& newBounds, bool) override { bounds = newBounds; }
    juce::Rectangle<int> getBounds() const override { return bounds; }
    // Global points differ from local ones only by the window's position, since there is no frame.
    juce::Point<float> localToGlobal (juce::Point<float> p) override { return p + bounds.getPosition().toFloat(); }
    juce::Point<float> globalToLocal (juce::Point<float> p) override { return p - bounds.getPosition().toFloat(); }
    void setMinimised (bool) override {}
    bool isMinimised() const override { return false; }
    bool isShowing() const override { return true; }
    void setFullScreen (bool) override {}
    bool isFullScreen() const override { return false; }
    void setIcon (const juce::Image&) override {}
    // Tests the point in local coordinates: with bounds (100, 50, 200, 100), the point (10, 10) is
    // inside and (210, 10) is not.
    bool contains (juce::Point<int> p, bool) const override { return bounds.withZeroOrigin().contains (p); }
    OptionalBorderSize getFrameSizeIfPresent() const override { return {}; }
    juce::BorderSize<int> getFrameSize() const override { return {}; }
    bool setAlwaysOnTop (bool) override { return false; }
    void toFront (bool) override {}
    void toBehind (juce::ComponentPeer*) override {}
    bool isFocused() const override { return true; }
    void grabFocus() override {}
    void repaint (const juce::Rectangle<int>&) override {}
    void performAnyPendingRepaintsNow() override {}
    void setAlpha (float) override {}
    juce::StringArray getAvailableRenderingEngines() override { return {}; }
    void textInputRequired (juce::Point<int>, juce::TextInputTarget&) override {}

private:
    juce::Rectangle<int> bounds;
};
} // namespace

OffscreenWindow::OffscreenWindow (juce::Component& contentToHold)
    : content (contentToHold)
{
    // At least 1 by 1, even when the content has no size yet.
    setSize (juce::jmax (1, content.getWidth()), juce::jmax (1, content.getHeight()));
    addAndMakeVisible (content);
    setVisible (true);
    // addToDesktop calls createNewPeer, which supplies the offscreen peer.
    addToDesktop (0);
}

OffscreenWindow::~OffscreenWindow()
{
    // The content belongs to the caller, so it is detached here rather than left pointing at a
    // destroyed parent.
    removeChildComponent (&content);
}

juce::ComponentPeer* OffscreenWindow::createNewPeer (int styleFlags, void*)
{
    return new OffscreenPeer (*this, styleFlags);
}
