#include "processor/pitch/ProbabilisticYin.h"

#include <complex>

namespace
{
constexpr int thresholdCount = 100;
constexpr float minimumLagProbability = 1.0e-6f;
constexpr float noDipWeight = 0.01f;

/** How much lower the bottom of a multiple's dip must be than the short
    lag's before the multiple counts as the period. */
constexpr float clearlyBetterRatio = 0.5f;

/** The sum of term (x[j]) in double, kept in four interleaved partial sums so
    that each addition need not wait for the one before. */
template <typename Term>
double sumOver (const float* x, int count, Term term) noexcept
{
    double partial[4] = {};
    int j = 0;
    for (; j + 4 <= count; j += 4)
        for (int lane = 0; lane < 4; ++lane)
            partial[lane] += term ((double) x[j + lane]);
    for (; j < count; ++j)
        partial[0] += term ((double) x[j]);
    return (partial[0] + partial[1]) + (partial[2] + partial[3]);
}

int fftOrderFor (int length) noexcept
{
    int order = 1;
    while ((1 << order) < length)
        ++order;
    return order;
}
} // namespace

ProbabilisticYin::ProbabilisticYin (const PitchAnalysisSettings& settings, const PitchFrameGeometry& g)
    : geometry (g),
      analysisRate (settings.analysisRate),
      minimumFrequency (settings.minimumFrequency),
      octaveCorrection (settings.octaveCorrection),
      fft (fftOrderFor (g.windowLength))
{
    const auto spectrumSize = (size_t) (2 * fft.getSize());
    centredFrame.resize ((size_t) geometry.windowLength);
    packedSignal.resize ((size_t) fft.getSize());
    packedSpectrum.resize ((size_t) fft.getSize());
    correlationBuffer.resize (spectrumSize);

    const auto lagCount = (size_t) std::max (0, geometry.maxLag) + 1;
    normalisedDifference.resize (lagCount);
    lagProbabilities.resize (lagCount);
    dips.reserve (lagCount);
    observations.resize ((size_t) geometry.binCount);

    // Beta-shaped prior over the thresholds 0.01 .. 1 with the given mean.
    const auto mean = settings.thresholdPriorMean;
    const auto b = (1.0f - mean) / mean;
    thresholdWeights.resize (thresholdCount);
    firstDipBelow.resize (thresholdCount);
    float total = 0.0f;

    for (int k = 1; k <= thresholdCount; ++k)
    {
        const auto s = (float) k / (float) thresholdCount;
        const auto weight = s < 1.0f ? b * std::pow (1.0f - s, b - 1.0f) : 0.0f;
        thresholdWeights[(size_t) k - 1] = weight;
        total += weight;
    }

    for (auto& weight : thresholdWeights)
        weight /= total;
}

double ProbabilisticYin::sumOfSquares (const float* x, int count) noexcept
{
    return sumOver (x, count, [] (double sample) { return sample * sample; });
}

float ProbabilisticYin::analyse (const float* frame) noexcept
{
    std::fill (observations.begin(), observations.end(), 0.0f);
    std::fill (lagProbabilities.begin(), lagProbabilities.end(), 0.0f);

    if (! computeNormalisedDifference (frame))
        return 0.0f;

    spreadThresholdPrior();

    if (octaveCorrection)
        correctOctaveErrors();

    return collectObservations();
}

bool ProbabilisticYin::computeNormalisedDifference (const float* frame) noexcept
{
    const auto maxLag = geometry.maxLag;
    const auto length = geometry.windowLength - maxLag; // terms per lag

    if (length <= 0 || geometry.minLag > maxLag)
        return false;

    // d(t) = sum (x[j] - x[j + t])^2 = E(0) + E(t) - 2 r(t), j = 0 .. length - 1.
    // r(t) is the correlation of the frame's first `length` samples with the
    // whole frame, taken through the FFT: with a size of at least the window,
    // j + t never wraps for t <= maxLag, so the circular result is exact.
    // d(t) does not change when a constant is subtracted from the frame, but
    // the rounding does: without the mean, an offset cannot swamp the signal.
    const auto sum = sumOver (frame, geometry.windowLength, [] (double sample) { return sample; });
    const auto mean = (float) (sum / geometry.windowLength);
    std::transform (frame, frame + geometry.windowLength, centredFrame.begin(), [mean] (float sample) { return sample - mean; });
    const auto* x = centredFrame.data();

    // Both forward transforms in one complex FFT: the frame as the real part,
    // its first `length` samples as the imaginary part; the two spectra are
    // then the even and odd conjugate-symmetric parts of the result.
    // The zero padding past the window never changes, so only the window is written.
    for (int n = 0; n < length; ++n)
        packedSignal[(size_t) n] = { x[n], x[n] };
    for (int n = length; n < geometry.windowLength; ++n)
        packedSignal[(size_t) n] = { x[n], 0.0f };

    fft.perform (packedSignal.data(), packedSpectrum.data(), false);

    // Written out in real arithmetic on the interleaved floats: std::complex's
    // operator* guards against infinities and NaNs with a slow library call
    // per product, and moving whole complex values through the stack stalls
    // on every bin.
    const auto size = fft.getSize();
    const auto* spectrum = reinterpret_cast<const float*> (packedSpectrum.data());
    auto* cross = correlationBuffer.data();

    for (int k = 0; k <= size / 2; ++k)
    {
        const auto m = k == 0 ? 0 : size - k;
        const auto zRe = spectrum[2 * k], zIm = spectrum[2 * k + 1];
        const auto mirroredRe = spectrum[2 * m], mirroredIm = spectrum[2 * m + 1];
        const auto wholeRe = 0.5f * (zRe + mirroredRe), wholeIm = 0.5f * (zIm - mirroredIm);
        const auto prefixRe = 0.5f * (zIm + mirroredIm), prefixIm = 0.5f * (mirroredRe - zRe);
        // whole * conj (prefix)
        cross[2 * k] = wholeRe * prefixRe + wholeIm * prefixIm;
        cross[2 * k + 1] = wholeIm * prefixRe - wholeRe * prefixIm;
    }

    fft.performRealOnlyInverseTransform (correlationBuffer.data());
    const auto* correlation = correlationBuffer.data();

    // The energies and the running sum go in double so that the cancellation
    // in E(0) + E(t) - 2 r(t) costs no more than the correlation's rounding.
    const auto prefixEnergy = sumOfSquares (x, length);

    auto shiftedEnergy = prefixEnergy;
    double cumulative = 0.0;
    normalisedDifference[0] = 1.0f;

    for (int t = 1; t <= maxLag; ++t)
    {
        const double entering = x[t + length - 1], leaving = x[t - 1];
        shiftedEnergy += entering * entering - leaving * leaving;

        const auto difference = std::max (0.0, prefixEnergy + shiftedEnergy - 2.0 * correlation[t]);
        cumulative += difference;
        normalisedDifference[(size_t) t] = cumulative > 1.0e-10 ? (float) (difference * t / cumulative) : 1.0f;
    }

    return true;
}

void ProbabilisticYin::spreadThresholdPrior() noexcept
{
    const auto& dPrime = normalisedDifference;
    dips.clear();

    for (int t = geometry.minLag + 1; t < geometry.maxLag; ++t)
        if (dPrime[(size_t) t] < dPrime[(size_t) t - 1] && dPrime[(size_t) t] <= dPrime[(size_t) t + 1])
            dips.push_back (t);

    // The first lag holding the smallest d'; a frame with a non-finite sample
    // has none and falls back to the shortest lag.
    const auto* searched = dPrime.data() + geometry.minLag;
    const auto searchedCount = geometry.maxLag - geometry.minLag + 1;
    const auto smallest = juce::FloatVectorOperations::findMinimum (searched, searchedCount);
    const auto found = (int) (std::find (searched, searched + searchedCount, smallest) - searched);
    const auto globalMinimum = geometry.minLag + (found < searchedCount ? found : 0);

    // Each threshold goes to the first dip below it. The lower the threshold,
    // the later that dip, so one pass from the highest threshold down finds
    // them all.
    size_t dip = 0;
    for (int k = thresholdCount; k >= 1; --k)
    {
        const auto threshold = (float) k / (float) thresholdCount;
        while (dip < dips.size() && ! (dPrime[(size_t) dips[dip]] < threshold))
            ++dip;
        firstDipBelow[(size_t) k - 1] = dip < dips.size() ? dips[dip] : -1;
    }

    // Summed in rising threshold order.
    for (size_t k = 0; k < thresholdWeights.size(); ++k)
    {
        if (firstDipBelow[k] >= 0)
            lagProbabilities[(size_t) firstDipBelow[k]] += thresholdWeights[k];
        else
            lagProbabilities[(size_t) globalMinimum] += noDipWeight * thresholdWeights[k];
    }
}

void ProbabilisticYin::correctOctaveErrors() noexcept
{
    for (int t = geometry.minLag; t <= geometry.maxLag; ++t)
    {
        if (lagProbabilities[(size_t) t] < minimumLagProbability
            || normalisedDifference[(size_t) t] <= exactPeriodicityFloor)
            continue;

        moveToMultiple (t, 2);
        moveToMultiple (t, 3);
    }
}

void ProbabilisticYin::moveToMultiple (int lag, int multiple) noexcept
{
    // A period t that falls between two lags leaves its dip at t and at k t
    // shallower than the dips really are, and at k t by k times the offset,
    // so d' at the lags alone cannot tell which of the two repeats better.
    // Each dip's bottom is therefore estimated between the lags, the short
    // one's from below and the long one's from above or exactly: a multiple
    // takes probability only when it comes out clearly better even so.
    const auto shortBottom = bottomFromBelow (lag);
    const auto nearest = (int) std::lround ((float) multiple * shortBottom.lag);
    if (nearest + 1 > geometry.maxLag)
        return;

    auto longer = nearest;
    for (const auto neighbour : { nearest - 1, nearest + 1 })
        if (normalisedDifference[(size_t) neighbour] < normalisedDifference[(size_t) longer])
            longer = neighbour;

    const auto longBottom = bottomFromAbove (longer);
    if (! (longBottom < clearlyBetterRatio * shortBottom.value))
        return;

    // The share that stays is the longer dip's part of the two bottoms.
    const auto keep = longBottom / (shortBottom.value + longBottom + 1.0e-10f);
    auto& p = lagProbabilities[(size_t) lag];
    lagProbabilities[(size_t) longer] += (1.0f - keep) * p;
    p *= keep;
}

ProbabilisticYin::DipBottom ProbabilisticYin::bottomFromBelow (int lag) const noexcept
{
    const auto at = normalisedDifference[(size_t) lag];
    if (lag <= geometry.minLag || lag >= geometry.maxLag)
        return { (float) lag, at };

    // A V of equal slopes through the three values: exact for the pointed
    // dips of tones rich in harmonics, below the bottom of rounder ones.
    const auto fallBefore = normalisedDifference[(size_t) lag - 1] - at;
    const auto riseAfter = normalisedDifference[(size_t) lag + 1] - at;
    const auto slope = std::max (fallBefore, riseAfter);
    if (! (slope > 0.0f))
        return { (float) lag, at };

    const auto offset = (fallBefore - riseAfter) / (2.0f * slope);
    return { (float) lag + offset, std::max (0.0f, at - 0.5f * std::abs (fallBefore - riseAfter)) };
}

float ProbabilisticYin::bottomFromAbove (int lag) const noexcept
{
    const auto at = normalisedDifference[(size_t) lag];
    if (lag <= geometry.minLag || lag >= geometry.maxLag)
        return at;

    // A parabola through the three values: exact for round dips, above the
    // bottom of pointed ones. Used only where the middle value is the lowest.
    const auto before = normalisedDifference[(size_t) lag - 1], after = normalisedDifference[(size_t) lag + 1];
    const auto curvature = before - 2.0f * at + after;
    if (! (curvature > 0.0f) || before < at || after < at)
        return at;

    return std::max (0.0f, at - (before - after) * (before - after) / (8.0f * curvature));
}

float ProbabilisticYin::collectObservations() noexcept
{
    const auto& dPrime = normalisedDifference;
    float voicedProbability = 0.0f;

    for (int t = geometry.minLag; t <= geometry.maxLag; ++t)
    {
        const auto p = lagProbabilities[(size_t) t];
        if (p <= minimumLagProbability)
            continue;

        // Parabolic interpolation of the dip gives the lag between samples.
        auto delta = 0.0f;
        if (t > geometry.minLag && t < geometry.maxLag)
        {
            const auto before = dPrime[(size_t) t - 1], at = dPrime[(size_t) t], after = dPrime[(size_t) t + 1];
            const auto denominator = 2.0f * (before - 2.0f * at + after);
            if (std::abs (denominator) >= 1.0e-10f)
                delta = (before - after) / denominator;
        }

        const auto frequency = analysisRate / ((double) t + delta);
        if (! (frequency > 0.0))
            continue;

        const auto bin = juce::jlimit (0, geometry.binCount - 1,
                                       (int) (std::log2 (frequency / minimumFrequency) * PitchFrameGeometry::binsPerOctave));
        // A later lag in the same bin replaces the earlier one; the total counts both.
        observations[(size_t) bin] = p;
        voicedProbability += p;
    }

    return voicedProbability;
}
