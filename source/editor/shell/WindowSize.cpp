/*
 * Restores and stores the editor size in the user settings file under three keys. Every returned
 * width is derived from a clamped height, so the aspect always holds. restore accepts fewer sizes
 * than save does, so a size exactly at the minimum is stored but not reopened.
 */
#include "editor/shell/WindowSize.h"

#include "editor/settings/UserSettings.h"

#include <cmath>

namespace WindowSize
{
namespace
{
constexpr auto widthKey = "windowWidth";
constexpr auto heightKey = "windowHeight";
constexpr auto scaleFactorKey = "windowScaleFactor";

bool hasEditorAspect (int width, int height)
{
    // The tolerance is on width over height: 800 x 572 gives 1.3986, within 0.01 of the ratio.
    return std::abs ((float) width / (float) height - aspectRatio) < 0.01f;
}

juce::Rectangle<int> sizeForHeight (int height)
{
    const auto h = juce::jlimit (minimumHeight, maximumHeight, height);
    // The width is rounded from the clamped height and clamped again: height 572 gives 799.62,
    // which rounds to 800.
    const auto w = juce::jlimit (minimumWidth, maximumWidth, juce::roundToInt ((float) h * aspectRatio));
    return { w, h };
}
} // namespace

juce::Rectangle<int> restore (const juce::PropertySet& settings)
{
    const auto storedWidth = settings.getIntValue (widthKey, 0);
    const auto storedHeight = settings.getIntValue (heightKey, 0);

    // Strict where saving is not: a stored 349 x 250 opens at the default.
    const auto usable = storedHeight > minimumHeight && storedHeight <= maximumHeight
                     && storedWidth > minimumWidth && storedWidth <= maximumWidth
                     && hasEditorAspect (storedWidth, storedHeight);

    if (! usable)
        return sizeForHeight (defaultHeight);

    // Only files written by other programs hold a factor other than 1; one that
    // is not a number must not reach the rounding.
    auto scaleFactor = settings.getDoubleValue (scaleFactorKey, 1.0);
    if (! std::isfinite (scaleFactor))
        scaleFactor = 1.0;

    // A factor below 1 counts as 1, so a size only ever shrinks: stored height 1000 with factor 2
    // reopens at 699 x 500.
    return sizeForHeight (juce::roundToInt (storedHeight / juce::jmax (scaleFactor, 1.0)));
}

bool isWorthSaving (int width, int height)
{
    return height >= minimumHeight && height <= maximumHeight
        && width >= minimumWidth && width <= maximumWidth
        && hasEditorAspect (width, height);
}

void save (int width, int height)
{
    if (! isWorthSaving (width, height))
        return;

    auto settings = openUserSettings();
    settings->setValue (widthKey, width);
    settings->setValue (heightKey, height);
    // Always writing 1 clears any factor left by another program.
    settings->setValue (scaleFactorKey, 1.0);
    settings->saveIfNeeded();
}
} // namespace WindowSize
