#include "editor/frame/FramePacer.h"

bool FramePacer::isDue (double nowSeconds, double refreshHz) noexcept
{
    const auto period = 1.0 / (refreshHz > 0.0 ? refreshHz : fallbackRefreshHz);

    if (nextDue > 0.0 && nowSeconds < nextDue - 0.25 * period)
        return false;

    // On time or a little late: the next one is due a period after this one
    // was. After a pause the rhythm starts again from now.
    nextDue = nextDue > 0.0 && nowSeconds - nextDue < period ? nextDue + period : nowSeconds + period;
    return true;
}
