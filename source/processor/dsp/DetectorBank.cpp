/*
 * Runs the second-order filter and the two power envelopes of up to maximumDetectors detectors at
 * once. run copies each detector's coefficients and states into the lanes of a local Lanes. It
 * then works through the block one sample at a time, with every register carrying its own lanes'
 * recursions. Finally it writes the filter and envelope states back and flushes tiny filter
 * states. A detector should be prepared, which also resets it, and have its filter designed before
 * it is run.
 */
#include "processor/dsp/DetectorBank.h"

void Detector::setTimes (float attackMs, float releaseMs) noexcept
{
    band.setTimes (attackMs, releaseMs);
    fullBand.setTimes (attackMs, releaseMs);
}

void Detector::prepare (double sampleRate) noexcept
{
    band.prepare (sampleRate);
    fullBand.prepare (sampleRate);
    // Preparing clears the filter and envelope states, so a new sample rate never continues old
    // states.
    reset();
}

void Detector::reset() noexcept
{
    filterState = {};
    band.reset();
    fullBand.reset();
}

namespace
{
using Register = juce::dsp::SIMDRegister<float>;
constexpr size_t lanesPerRegister = Register::size();
// The registers needed for all detectors, rounded up: with four lanes, eight detectors take two.
constexpr size_t maximumRegisters = (DetectorBank::maximumDetectors + lanesPerRegister - 1) / lanesPerRegister;

/** One value of every lane, aligned for whole-register loads. */
struct alignas (Register::SIMDRegisterSize) LaneValues
{
    // Value-initialised, so every lane starts at zero.
    std::array<float, maximumRegisters * lanesPerRegister> values {};

    float& operator[] (size_t lane) noexcept { return values[lane]; }
};

/** The detectors' coefficients and states, one lane per detector; lanes
    without a detector hold zeros and stay silent. */
struct Lanes
{
    LaneValues b0, b1, b2, a1, a2, state1, state2;
    LaneValues bandPower, bandAttack, bandRelease, fullPower, fullAttack, fullRelease;
};

template <size_t numRegisters>
using Registers = std::array<Register, numRegisters>;

template <size_t numRegisters>
Registers<numRegisters> load (const LaneValues& lanes) noexcept
{
    Registers<numRegisters> registers;
    for (size_t r = 0; r < numRegisters; ++r)
        registers[r] = Register::fromRawArray (lanes.values.data() + r * lanesPerRegister);
    return registers;
}

template <size_t numRegisters>
void store (const Registers<numRegisters>& registers, LaneValues& lanes) noexcept
{
    for (size_t r = 0; r < numRegisters; ++r)
        registers[r].copyToRawArray (lanes.values.data() + r * lanesPerRegister);
}

/** PowerEnvelope's recursion, power += (p - power) * (p > power ? attack : release),
    in every lane. One of the two masked coefficients is +0, so their sum is
    exactly the other. */
inline Register followPower (Register power, Register p, Register attack, Register release) noexcept
{
    const auto rising = Register::greaterThan (p, power);
    return power + (p - power) * ((attack & rising) + (release & ~rising));
}

template <size_t numRegisters, bool followFullBand>
void runLanes (Lanes& lanes, const float* mono, size_t numSamples) noexcept
{
    const auto b0 = load<numRegisters> (lanes.b0), b1 = load<numRegisters> (lanes.b1), b2 = load<numRegisters> (lanes.b2);
    const auto a1 = load<numRegisters> (lanes.a1), a2 = load<numRegisters> (lanes.a2);
    const auto bandAttack = load<numRegisters> (lanes.bandAttack), bandRelease = load<numRegisters> (lanes.bandRelease);
    const auto fullAttack = load<numRegisters> (lanes.fullAttack), fullRelease = load<numRegisters> (lanes.fullRelease);
    auto state1 = load<numRegisters> (lanes.state1), state2 = load<numRegisters> (lanes.state2);
    auto bandPower = load<numRegisters> (lanes.bandPower), fullPower = load<numRegisters> (lanes.fullPower);

    for (size_t i = 0; i < numSamples; ++i)
    {
        // Every lane sees the same mono sample, and its square feeds all the full-band envelopes
        // at once.
        const auto in = Register::expand (mono[i]);
        const auto inPower = in * in;

        for (size_t r = 0; r < numRegisters; ++r)
        {
            // The transposed direct form II of juce::dsp::IIR::Filter.
            const auto out = (in * b0[r]) + state1[r];
            state1[r] = (in * b1[r]) - (out * a1[r]) + state2[r];
            state2[r] = (in * b2[r]) - (out * a2[r]);

            bandPower[r] = followPower (bandPower[r], out * out, bandAttack[r], bandRelease[r]);

            // Decided at compile time; without it, fullPower is stored back unchanged.
            if constexpr (followFullBand)
                fullPower[r] = followPower (fullPower[r], inPower, fullAttack[r], fullRelease[r]);
        }
    }

    store (state1, lanes.state1);
    store (state2, lanes.state2);
    store (bandPower, lanes.bandPower);
    store (fullPower, lanes.fullPower);
}

template <size_t numRegisters>
void runLanes (Lanes& lanes, const float* mono, size_t numSamples, DetectorBank::FullBand fullBand) noexcept
{
    // Turns the runtime choice into one of two compiled loops.
    if (fullBand == DetectorBank::FullBand::follow)
        runLanes<numRegisters, true> (lanes, mono, numSamples);
    else
        runLanes<numRegisters, false> (lanes, mono, numSamples);
}
} // namespace

void DetectorBank::run (std::span<Detector* const> detectors, const float* mono, size_t numSamples,
                        FullBand fullBand) noexcept
{
    // In release builds, detectors beyond maximumDetectors are left as they are.
    jassert (detectors.size() <= maximumDetectors);
    const auto numDetectors = juce::jmin (detectors.size(), maximumDetectors);

    // With nothing to do, no state is touched.
    if (numDetectors == 0 || numSamples == 0)
        return;

    Lanes lanes;

    for (size_t l = 0; l < numDetectors; ++l)
    {
        const auto& detector = *detectors[l];
        jassert (detector.filter.getCoefficients().getFilterOrder() == 2);
        // The five raw values are read as b0, b1, b2, a1 and a2, the order the recursion below
        // uses.
        const auto* c = detector.filter.getCoefficients().getRawCoefficients();

        lanes.b0[l] = c[0];
        lanes.b1[l] = c[1];
        lanes.b2[l] = c[2];
        lanes.a1[l] = c[3];
        lanes.a2[l] = c[4];
        lanes.state1[l] = detector.filterState[0];
        // The filter state and envelope powers carry over from the previous block through the
        // detector.
        lanes.state2[l] = detector.filterState[1];
        lanes.bandPower[l] = detector.band.state;
        lanes.bandAttack[l] = detector.band.attackCoefficient;
        lanes.bandRelease[l] = detector.band.releaseCoefficient;
        lanes.fullPower[l] = detector.fullBand.state;
        lanes.fullAttack[l] = detector.fullBand.attackCoefficient;
        lanes.fullRelease[l] = detector.fullBand.releaseCoefficient;
    }

    // Every register carries its own recursions, so the lanes cost about as
    // much as one detector as long as the registers are few.
    if (numDetectors <= lanesPerRegister)
        runLanes<1> (lanes, mono, numSamples, fullBand);
    else
        runLanes<maximumRegisters> (lanes, mono, numSamples, fullBand);

    for (size_t l = 0; l < numDetectors; ++l)
    {
        auto& detector = *detectors[l];
        detector.filterState = { lanes.state1[l], lanes.state2[l] };
        // Flushing tiny states keeps later blocks out of denormal arithmetic.
        juce::dsp::util::snapToZero (detector.filterState[0]);
        juce::dsp::util::snapToZero (detector.filterState[1]);
        detector.band.state = lanes.bandPower[l];

        // With FullBand::ignore, the full-band envelopes keep the state they had.
        if (fullBand == FullBand::follow)
            detector.fullBand.state = lanes.fullPower[l];
    }
}
