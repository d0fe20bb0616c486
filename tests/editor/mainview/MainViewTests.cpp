#include "common/RepaintRecorder.h"
#include "editor/mainview/FullUiComponent.h"
#include "editor/settings/UserSettings.h"

#include "support/DisplayTestSupport.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{

juce::MouseEvent mouseAt (juce::Component& component, juce::Point<float> position)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), position, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
             &component, &component, now, position, now, 1, false };
}

/** The cursor JUCE shows over the main view at a point: that of the
    component under it, resolved through its parents. */
juce::MouseCursor cursorAt (FullUiComponent& view, juce::Point<float> position)
{
    auto* under = view.getComponentAt (position.roundToInt());
    return under->getLookAndFeel().getMouseCursorFor (*under);
}

/** A main view in a private settings folder, with no update check, whose web pages
    are recorded instead of opened. */
class MainView : public testing_support::TestWithPrivateSettings
{
protected:
    void TearDown() override
    {
        view.reset();
        TestWithPrivateSettings::TearDown();
    }

    FullUiComponent& makeView (int width = 800, int height = 572, juce::URL updateAddress = {})
    {
        MainViewEnvironment environment { updateAddress, [this] (const juce::URL& page) { openedPages.add (page.toString (false)); } };
        view = std::make_unique<FullUiComponent> (tvui::Palette {}, std::move (environment));
        view->setSize (width, height);
        view->setVisible (true);
        return *view;
    }

    /** Sends a mouse-up at a point of the main view as JUCE delivers it: to
        the menu when it lies there, then to the main view, which listens to
        its children (the event then comes from the child under the point). */
    void clickAt (juce::Point<float> position)
    {
        auto* under = view->getComponentAt (position.roundToInt());
        const auto event = mouseAt (*under, under->getLocalPoint (view.get(), position));

        if (under == &view->getMenu())
            under->mouseUp (event);

        view->mouseUp (event);
    }

    void moveTo (juce::Point<float> position)
    {
        auto* under = view->getComponentAt (position.roundToInt());
        const auto event = mouseAt (*under, under->getLocalPoint (view.get(), position));
        view->mouseMove (event);
    }

    std::unique_ptr<FullUiComponent> view;
    juce::StringArray openedPages;
};

bool isLetterbox (juce::PixelARGB pixel)
{
    return pixel.getNativeARGB() == 0xff1a1a1a;
}

TEST_F (MainView, TheLetterboxIsExactlyTheDarkColourAndTheCanvasIsPainted)
{
    for (const auto& [width, height] : { std::pair { 1000, 600 }, std::pair { 800, 800 }, std::pair { 800, 572 } })
    {
        SCOPED_TRACE (juce::String (width) + " x " + juce::String (height));
        auto& v = makeView (width, height);
        const auto canvas = v.getContentBounds();

        const auto image = testing_support::paintOffscreen (v);

        int fringe = 0, unpaintedCanvas = 0;

        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const auto pixel = image.getPixelAt (x, y);

                if (! canvas.contains (x, y))
                    fringe += isLetterbox (pixel.getPixelARGB()) ? 0 : 1;
                else if (pixel.getAlpha() != 255 || isLetterbox (pixel.getPixelARGB()))
                    ++unpaintedCanvas;
            }

        EXPECT_EQ (fringe, 0);
        EXPECT_EQ (unpaintedCanvas, 0);
    }
}

TEST_F (MainView, AZeroSizedViewPaintsOnlyTheLetterboxAndReleasesItsImages)
{
    auto& v = makeView (800, 572);
    testing_support::paintOffscreen (v);
    ASSERT_TRUE (v.getBackground().isBuilt());

    v.setSize (0, 572);
    juce::Image image (juce::Image::ARGB, 10, 10, true);
    {
        juce::Graphics g (image);
        v.paintEntireComponent (g, false);
    }

    EXPECT_TRUE (v.getContentBounds().isEmpty());
    EXPECT_FALSE (v.getBackground().isBuilt());
    EXPECT_TRUE (isLetterbox (image.getPixelAt (5, 5).getPixelARGB()));
}

TEST_F (MainView, TheGlowFollowsTheKnobAndWithoutItTheCompositeIsTheBasePicture)
{
    auto& v = makeView();
    const auto paint = [&] { testing_support::paintOffscreen (v); };

    const auto compositeEqualsBase = [&]
    {
        const auto& base = v.getBackground().getBaseImage();
        const auto& composite = v.getBackground().getCompositeImage();

        for (int y = 0; y < base.getHeight(); ++y)
            for (int x = 0; x < base.getWidth(); ++x)
                if (base.getPixelAt (x, y) != composite.getPixelAt (x, y))
                    return false;

        return true;
    };

    v.getKnob().setValue (100.0, juce::sendNotificationSync);
    paint();
    EXPECT_EQ (v.getBackground().getGlow().overdriveBlend, 0.0f);
    EXPECT_TRUE (compositeEqualsBase());

    v.getKnob().setValue (125.0, juce::sendNotificationSync);
    paint();
    EXPECT_FLOAT_EQ (v.getBackground().getGlow().overdriveBlend, 1.0f);
    EXPECT_FLOAT_EQ (v.getBackground().getGlow().blueVignetteAmount, 0.55f);
    EXPECT_FLOAT_EQ (v.getBackground().getGlow().violetVignetteAmount, 0.2f);
    EXPECT_FALSE (compositeEqualsBase());

    v.getKnob().setValue (40.0, juce::sendNotificationSync);
    paint();
    EXPECT_TRUE (compositeEqualsBase());
}

TEST_F (MainView, PaintsReuseTheirCachesUntilTheSizeTheScaleOrTheGlowChanges)
{
    auto& v = makeView();
    const auto paintAt = [&] (float scale) { testing_support::paintOffscreen (v, scale); };
    const auto& background = v.getBackground();
    const auto& titles = v.getTitles();

    paintAt (1.0f);
    paintAt (1.0f);
    EXPECT_EQ (background.getCanvasBuildCount(), 1);
    EXPECT_EQ (titles.getBuildCount(), 1);

    v.getKnob().setValue (125.0, juce::sendNotificationSync); // the glow: a new canvas, the same texts
    paintAt (1.0f);
    EXPECT_EQ (background.getCanvasBuildCount(), 2);
    EXPECT_EQ (titles.getBuildCount(), 1);

    paintAt (2.0f); // a denser display: both at the new density
    paintAt (2.0f);
    EXPECT_EQ (background.getCanvasBuildCount(), 3);
    EXPECT_EQ (titles.getBuildCount(), 2);

    v.setSize (1000, 715);
    paintAt (2.0f);
    EXPECT_EQ (background.getCanvasBuildCount(), 4);
    EXPECT_EQ (titles.getBuildCount(), 3);
}

TEST_F (MainView, AGlowChangePaintsTheCanvasPictureAgainInItsOwnPixels)
{
    using testing_support::paintOffscreen;
    using testing_support::samePixels;

    auto& v = makeView();
    const auto& background = v.getBackground();
    paintOffscreen (v);
    const auto sharedPicture = background.getCanvasPicture(); // shares its pixels, so a new picture could not take their place
    const auto pictureAtRest = sharedPicture.createCopy();

    // Every step of a knob move through the overdrive range repaints the picture, none allocates one.
    for (const auto mix : { 105.0, 112.5, 125.0 })
    {
        v.getKnob().setValue (mix, juce::sendNotificationSync);
        paintOffscreen (v);
        EXPECT_TRUE (background.getCanvasPicture() == sharedPicture) << mix;
    }

    EXPECT_FALSE (samePixels (background.getCanvasPicture(), pictureAtRest));
    const auto repaintedPicture = background.getCanvasPicture().createCopy();

    // Nothing of the earlier glow shows through: the picture equals one painted afresh.
    auto& fresh = makeView();
    fresh.getKnob().setValue (125.0, juce::sendNotificationSync);
    paintOffscreen (fresh);
    EXPECT_TRUE (samePixels (fresh.getBackground().getCanvasPicture(), repaintedPicture));

    // A denser display needs a picture of its own size.
    paintOffscreen (fresh, 2.0f);
    EXPECT_EQ (fresh.getBackground().getCanvasPicture().getWidth(), 2 * fresh.getContentBounds().getWidth());
}

TEST_F (MainView, TheMenuButtonOpensAndClosesTheMenuAndAClickOutsideClosesIt)
{
    auto& v = makeView();
    const auto button = v.getMenuButtonBounds().getCentre();
    auto& menu = v.getMenu();

    EXPECT_FALSE (menu.isVisible());
    EXPECT_EQ (menu.getBounds(), juce::Rectangle<int> (566, 6, 257, 294));

    clickAt (button);
    EXPECT_TRUE (v.isMenuOpen());
    EXPECT_TRUE (menu.isVisible());
    EXPECT_EQ (v.getIndexOfChildComponent (&menu), v.getNumChildComponents() - 1);

    clickAt (button);
    EXPECT_FALSE (v.isMenuOpen());
    EXPECT_FALSE (menu.isVisible());

    // A click on the canvas outside the menu (here over the knob) closes it.
    clickAt (button);
    ASSERT_TRUE (v.isMenuOpen());
    clickAt (v.getKnob().getBounds().getCentre().toFloat());
    EXPECT_FALSE (v.isMenuOpen());

    // So does the menu's own dismissal (a click on its shadow margin).
    clickAt (button);
    ASSERT_TRUE (menu.onDismiss != nullptr);
    menu.onDismiss();
    EXPECT_FALSE (v.isMenuOpen());
    EXPECT_FALSE (menu.isVisible());
    EXPECT_TRUE (openedPages.isEmpty());
}

TEST_F (MainView, TheUpdateNoticeIsClickableOnlyAfterAPositiveResult)
{
    auto& v = makeView();
    const juce::Point<float> noticePlace (v.getMenuButtonBounds().getX() - 40.0f, v.getMenuButtonBounds().getCentreY());

    v.handleUpdateCheckResult (false, "1.0.6");
    clickAt (noticePlace);
    moveTo (noticePlace);
    EXPECT_TRUE (v.getUpdateNoticeBounds().isEmpty());
    EXPECT_TRUE (openedPages.isEmpty());
    EXPECT_TRUE (cursorAt (v, noticePlace) == juce::MouseCursor::NormalCursor);

    v.handleUpdateCheckResult (true, "1.0.8");
    ASSERT_TRUE (v.getUpdateNoticeBounds().contains (noticePlace));

    // The open menu's shadow margin lies over the notice: a click there still
    // reaches the notice, which closes the menu as it opens the page.
    clickAt (v.getMenuButtonBounds().getCentre());
    ASSERT_TRUE (v.isMenuOpen());
    ASSERT_EQ (v.getComponentAt (noticePlace.roundToInt()), &v.getMenu());
    clickAt (noticePlace);
    EXPECT_FALSE (v.isMenuOpen());
    EXPECT_EQ (openedPages, juce::StringArray { ORAVEL_WEBSITE "/downloads/oravel" });
}

TEST_F (MainView, ThePointingHandShowsOverTheNoticeAndTheButtonThroughTheFigure)
{
    auto& v = makeView();
    v.handleUpdateCheckResult (true, "1.0.8");
    const auto notice = v.getUpdateNoticeBounds().getCentre();
    const auto button = v.getMenuButtonBounds().getCentre();
    const juce::Point<float> elsewhere (400.0f, 40.0f);

    // The animated figure covers the whole canvas, so it is what lies under the mouse.
    ASSERT_EQ (v.getComponentAt (notice.roundToInt()), &v.getWave());

    moveTo (notice);
    EXPECT_TRUE (v.isUpdateNoticeHovered());
    EXPECT_TRUE (cursorAt (v, notice) == juce::MouseCursor::PointingHandCursor);

    moveTo (button);
    EXPECT_FALSE (v.isUpdateNoticeHovered());
    EXPECT_TRUE (cursorAt (v, button) == juce::MouseCursor::PointingHandCursor);

    moveTo (elsewhere);
    EXPECT_TRUE (cursorAt (v, elsewhere) == juce::MouseCursor::NormalCursor);

    moveTo (notice);
    v.mouseExit (mouseAt (v, { 0.0f, 0.0f }));
    EXPECT_FALSE (v.isUpdateNoticeHovered());
}

TEST_F (MainView, TheCanvasBeneathTheFigureShowsTheNoticeAsItAppearsAndAsTheMouseComesAndGoes)
{
    using testing_support::paintOffscreen;
    using testing_support::samePixels;

    // At a whole-number scale the notice lives in the canvas picture; at others it is painted over it.
    for (const auto scale : { 1.0f, 2.0f, 1.5f })
    {
        SCOPED_TRACE (scale);
        auto& v = makeView();
        const auto noticeIn = [&] (const juce::Image& image)
        {
            return image.getClippedImage ((v.getUpdateNoticeBounds() * scale).getSmallestIntegerContainer()).createCopy();
        };

        const auto before = paintOffscreen (v, scale);
        v.handleUpdateCheckResult (true, "1.0.8");
        const auto shown = paintOffscreen (v, scale);
        EXPECT_FALSE (samePixels (noticeIn (shown), noticeIn (before)));

        moveTo (v.getUpdateNoticeBounds().getCentre());
        const auto hovered = paintOffscreen (v, scale);
        EXPECT_FALSE (samePixels (noticeIn (hovered), noticeIn (shown)));

        v.mouseExit (mouseAt (v, { 0.0f, 0.0f }));
        EXPECT_TRUE (samePixels (paintOffscreen (v, scale), shown));
    }
}

/** Turns and swells the figure as the frame callback would while a note plays. */
void moveFigure (WaveComponent& wave)
{
    for (auto& layer : wave.layers)
    {
        layer.rotation += 0.2f;
        layer.radiusScale = 1.1f;
        layer.morph = 1.4f;
    }
}

/** How many pixels differ between two pictures of one size, and by how much at most in any channel. */
std::pair<int, int> differences (const juce::Image& a, const juce::Image& b)
{
    auto count = 0, largest = 0;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            const auto difference = juce::jmax (std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                                std::abs (p.getBlue() - q.getBlue()), std::abs (p.getAlpha() - q.getAlpha()));
            count += difference > 0 ? 1 : 0;
            largest = juce::jmax (largest, difference);
        }

    return { count, largest };
}

TEST_F (MainView, OnceTheKnobRestsTheFigureBlendsItsFaceAsTheKnobPaintsIt)
{
    for (const auto scale : { 1.0f, 2.0f, 1.5f })
        for (const auto value : { 0.0, 73.0, 118.0 })
        {
            SCOPED_TRACE ("scale " + juce::String (scale) + ", value " + juce::String (value));
            auto& v = makeView();
            moveFigure (v.getWave());
            v.getKnob().setValue (value, juce::sendNotificationSync);

            // The value has just moved: the knob paints its face itself. Then it rests.
            const auto byTheKnob = testing_support::paintOffscreen (v, scale);
            const auto rested = testing_support::paintOffscreen (v, scale);
            const auto wholeScale = ! juce::approximatelyEqual (scale, 1.5f);
            EXPECT_EQ (v.getKnob().getFaceAt (scale).picture.isValid(), wholeScale) << "the figure took the face";

            // Only the value arcs' smoothed edges may differ, by a level.
            const auto [count, largest] = differences (rested, byTheKnob);
            EXPECT_LE (largest, 1);
            EXPECT_LT (count, 40);
        }
}

TEST_F (MainView, RepaintingWhatAFrameAsksForLeavesThePictureAWholePaintGives)
{
    // At whole-number scales, where the figure is blended (JUCE's own fills
    // shade the last column of a clip that cuts them a level off).
    for (const auto scale : { 1.0f, 2.0f })
    {
        SCOPED_TRACE (scale);
        auto& v = makeView();
        auto* requested = new RepaintRecorder (v); // owned by the view
        v.setCachedComponentImage (requested);
        auto screen = testing_support::paintOffscreen (v, scale);

        // Paints over the screen what the view asked for, in whole physical pixels, as a window does.
        const auto paintRequested = [&]
        {
            juce::RectangleList<int> pixels;

            for (const auto& rectangle : requested->area)
                pixels.add ((rectangle.toFloat() * scale).getSmallestIntegerContainer());

            requested->area.clear(); // what the paint itself asks for waits for the next
            juce::Graphics g (screen);
            g.reduceClipRegion (pixels);
            g.addTransform (juce::AffineTransform::scale (scale));
            v.paintEntireComponent (g, false);
        };

        requested->area.clear();
        moveFigure (v.getWave());
        v.getWave().repaintFigure();
        ASSERT_FALSE (requested->area.isEmpty());
        EXPECT_FALSE (requested->area.containsRectangle (v.getKnob().getBounds())) << "the knob's middle is left out";
        paintRequested();
        EXPECT_TRUE (testing_support::samePixels (screen, testing_support::paintOffscreen (v, scale)));

        // The knob's own repaint: it paints its new face. At the next frame it
        // rests, the figure blends its face, and it asks to be repainted so.
        v.getKnob().setValue (88.0, juce::sendNotificationSync);
        paintRequested();
        moveFigure (v.getWave());
        v.getWave().repaintFigure();
        paintRequested();
        EXPECT_TRUE (requested->area.containsRectangle (v.getKnob().getBounds()));
        paintRequested();
        EXPECT_TRUE (testing_support::samePixels (screen, testing_support::paintOffscreen (v, scale)));
    }
}

TEST_F (MainView, TheNoticeFitsItsTextAndStaysOnTheCanvasForAnyVersion)
{
    for (const auto* version : { "1.0.8", "10.20.30", "1.0.18446744073709551619",
                                 "1.0.123456789012345678901234567890123456789012345678901234567890",
                                 "1.0.1234567890123456789012345678901234567890123456789012345678901234567890"
                                 "1234567890123456789012345678901234567890123456789012345678901234567890"
                                 "1234567890123456789012345678901234567890123456789012345678901234567890" })
    {
        SCOPED_TRACE (version);
        auto& v = makeView();
        v.handleUpdateCheckResult (true, version);
        const auto notice = v.getUpdateNoticeBounds();
        const auto s = 572.0f / 1068.0f;

        EXPECT_GE (notice.getX(), (float) v.getContentBounds().getX());
        EXPECT_NEAR (notice.getRight(), v.getMenuButtonBounds().getX() - 20.0f * s, 0.01f);

        // Laid out as drawText lays it out: a text that fits is never shortened.
        const auto text = FullUiComponent::updateNoticeText (version);
        juce::GlyphArrangement arrangement;
        arrangement.addCurtailedLineOfText (v.updateNoticeFont(), text, 0.0f, 0.0f, notice.reduced (10.0f * s, 0.0f).getWidth(), true);
        const auto last = arrangement.getNumGlyphs() - 1;
        const auto shortened = last + 1 != text.length() || arrangement.getGlyph (last).getCharacter() != text.getLastCharacter();
        EXPECT_EQ (shortened, juce::String (version).length() > 100);
    }
}

TEST_F (MainView, TheMenuTogglesApplyAtOnceAndAreRemembered)
{
    // Without the figure behind it, the knob paints its face itself.
    const auto knobPaintsItsFace = [] (FullUiComponent& v)
    {
        const auto shown = testing_support::paintOffscreen (v);
        v.getKnob().setFacePaintedBehind (false);
        return testing_support::samePixels (testing_support::paintOffscreen (v), shown);
    };

    {
        auto& v = makeView();
        EXPECT_TRUE (v.getWave().isVisible());
        v.toggleMenu();

        // A click on each toggle of the open menu, as the user gives it.
        auto& menu = v.getMenu();
        const auto clickItem = [&menu] (const juce::String& text)
        {
            for (const auto& item : menu.getItems())
                if (item.text == text)
                    menu.mouseUp (mouseAt (menu, item.bounds.getCentre()));
        };

        clickItem ("Knob animation");
        EXPECT_FALSE (v.getWave().isVisible());
        EXPECT_FALSE (v.isKnobAnimationOn());
        EXPECT_FALSE (openUserSettings()->getBoolValue ("knobAnimationEnabled", true));
        EXPECT_TRUE (knobPaintsItsFace (v));

        clickItem ("Soft stop at 100%");
        EXPECT_FALSE (openUserSettings()->getBoolValue ("softStopAt100Enabled", true));
        EXPECT_TRUE (v.isMenuOpen());
    }

    auto& next = makeView();
    EXPECT_FALSE (next.getWave().isVisible());
    EXPECT_FALSE (next.isKnobAnimationOn());
    EXPECT_TRUE (knobPaintsItsFace (next));
}

TEST_F (MainView, TheMenuLinksOpenTheirPagesAndLeaveTheMenuOpen)
{
    auto& v = makeView();
    v.toggleMenu();

    v.getMenu().onAction (DropdownMenuComponent::Action::openWebsite);
    v.getMenu().onAction (DropdownMenuComponent::Action::openUserGuide);

    EXPECT_EQ (openedPages, (juce::StringArray { ORAVEL_WEBSITE, ORAVEL_WEBSITE "/oravel-manual" }));
    EXPECT_TRUE (v.isMenuOpen());
}

TEST_F (MainView, ANewerVersionFromTheServerShowsTheNotice)
{
    testing_support::LoopbackHttpServer server;
    server.setReply ("/oravel-latest-version", { .body = "1.0.8\n" });

    auto& v = makeView (800, 572, server.url ("/oravel-latest-version"));
    ASSERT_TRUE (testing_support::waitFor ([&] { return ! v.getUpdateNoticeBounds().isEmpty(); }));
    EXPECT_EQ (server.record ("/oravel-latest-version").requestLine, "GET /oravel-latest-version HTTP/1.1");
}

TEST_F (MainView, ClosingWaitsForARunningCheckAndNoResultArrivesAfterwards)
{
    testing_support::LoopbackHttpServer server;
    server.setReply ("/held", { .hold = true });
    server.setReply ("/answered", { .body = "1.0.8" });

    makeView (800, 572, server.url ("/held"));
    ASSERT_TRUE (testing_support::waitFor ([&] { return server.record ("/held").heldConnections == 1; }));
    view.reset();
    EXPECT_TRUE (testing_support::waitFor ([&] { return server.record ("/held").clientsLeftWhileHeld == 1; }));

    // An answer that arrives while the view is being closed is posted to a
    // view that is gone by the time it is delivered.
    makeView (800, 572, server.url ("/answered"));
    ASSERT_TRUE (testing_support::waitFor ([&] { return server.record ("/answered").bodyBytesSent > 0; }));
    view.reset();
    testing_support::dispatchPendingMessages();
}
} // namespace
