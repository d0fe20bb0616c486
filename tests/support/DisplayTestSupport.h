#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace testing_support
{
/** A mouse event on component at position (component coordinates), as JUCE
    passes it to the component's mouse callbacks: by default a left-button
    event where the button went down, at time 0 (milliseconds), one click. */
inline juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position,
                                      juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier,
                                      std::optional<juce::Point<float>> downPosition = std::nullopt,
                                      double timeMs = 0.0, int clicks = 1)
{
    const auto time = juce::Time ((juce::int64) timeMs);
    const auto down = downPosition.value_or (position);
    return { juce::Desktop::getInstance().getMainMouseSource(), position, mods,
             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY, &component, &component, time, down, time, clicks, position != down };
}

/** Paints component and its children into a new image of its size times scale. */
inline juce::Image paintOffscreen (juce::Component& component, float scale = 1.0f)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, juce::roundToInt ((float) component.getWidth() * scale)),
                       juce::jmax (1, juce::roundToInt ((float) component.getHeight() * scale)), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    component.paintEntireComponent (g, false);
    return image;
}

/** True when a and b have the same size and every pixel alike. */
inline bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}
/** The largest difference of a colour channel or alpha between two pictures
    of the same size, in levels. */
inline int largestDifference (const juce::Image& a, const juce::Image& b)
{
    jassert (a.getBounds() == b.getBounds());
    auto largest = 0;

    for (int y = 0; y < a.getHeight(); ++y)
    {
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);

            for (const auto difference : { p.getRed() - q.getRed(), p.getGreen() - q.getGreen(), p.getBlue() - q.getBlue(),
                                           p.getAlpha() - q.getAlpha() })
                largest = juce::jmax (largest, std::abs (difference));
        }
    }

    return largest;
}
} // namespace testing_support
