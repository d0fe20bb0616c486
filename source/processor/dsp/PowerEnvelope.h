#pragma once

/** Follows the power (x²) of a signal with separate attack and release times:
    power += (x² - power) · (x² > power ? attack : release) per sample. The
    recursion itself runs in DetectorBank, several envelopes at a time. */
class PowerEnvelope
{
public:
    PowerEnvelope() = default;

    /** Attack times below 0.1 ms and release times below 1 ms are raised to those. */
    void setTimes (float attackMs, float releaseMs) noexcept;
    void prepare (double sampleRate) noexcept;
    void reset() noexcept { state = 0.0f; }

    float getPower() const noexcept { return state; }

    /** 10 · log10 (power), or -100 below a power of 1e-5. */
    float getLevelDb() const noexcept;

private:
    friend class DetectorBank;

    void updateCoefficients() noexcept;

    double sampleRate = 0.0;
    float attackMs = 0.1f, releaseMs = 1.0f;
    float attackCoefficient = 0.0f, releaseCoefficient = 0.0f;
    float state = 0.0f;
};
