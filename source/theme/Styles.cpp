/*
 * Leaves the window's resize corner unpainted by drawing nothing there.
 */
#include "theme/Styles.h"

void Styles::drawCornerResizer (juce::Graphics&, int, int, bool, bool)
{
}
