// The pitch analysis alone: the detector's process over ten seconds of a
// noisy harmonic tone, fed in the chunks the worker hands it.

#include "processor/pitch/PitchDetector.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
// Sums sin(k·phase)/k for harmonics 1 to 20 of 196 Hz and adds Gaussian noise with a standard
// deviation of 0.01. The fixed seed 7 gives every run the same signal.
std::vector<float> noisyHarmonicTone (double rate, double seconds)
{
    std::vector<float> signal ((size_t) (rate * seconds));
    std::mt19937 random (7);
    std::normal_distribution<float> noise (0.0f, 0.01f);
    double phase = 0.0;

    for (auto& sample : signal)
    {
        phase += juce::MathConstants<double>::twoPi * 196.0 / rate;
        float tone = 0.0f;
        for (int k = 1; k <= 20; ++k)
            tone += (float) (std::sin (k * phase) / k);
        sample = 0.2f * tone + noise (random);
    }

    return signal;
}

void pitchAnalysis (benchmark::State& state)
{
    const auto hostRate = (double) state.range (0);
    // Rates above 48 kHz are decimated: 96000 gives ceil(2) = 2, so analysis runs at 48000 and
    // chunk = 512/2 + 1 = 257. 44100 and 48000 keep 1 and 513.
    const auto decimation = hostRate > 48000.0 ? (int) std::ceil (hostRate / 48000.0) : 1;
    const auto analysisRate = hostRate / decimation;
    const auto chunk = 512 / decimation + 1;
    const auto signal = noisyHarmonicTone (analysisRate, 10.0);

    PitchAnalysisSettings settings;
    settings.analysisRate = analysisRate;
    settings.reserveSamples = chunk;
    PitchDetector detector (settings);

    for (auto _ : state)
    {
        // Reset makes every iteration analyse the same ten seconds from a fresh state. Trailing
        // samples that don't fill a chunk are skipped: 480000 samples at 48 kHz give 935 chunks
        // and drop 345.
        detector.reset();
        for (size_t start = 0; start + (size_t) chunk <= signal.size(); start += (size_t) chunk)
            detector.process (signal.data() + start, chunk);
    }

    // The rate counter divides audio seconds by CPU time, giving how many times faster than real
    // time the analysis runs.
    const auto audioSeconds = (double) signal.size() / analysisRate * (double) state.iterations();
    state.counters["realtime_x"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK (pitchAnalysis)->Arg (44100)->Arg (48000)->Arg (96000)->Unit (benchmark::kMillisecond);
