#pragma once

#include <QtGlobal>

namespace pekarun {

/// The run-time library's pseudo-random generator, behind an interface so that
/// tests can script the draws.
class RandomGenerator
{
public:
    virtual ~RandomGenerator() = default;
    virtual void Randomize(quint32 seed) = 0;
    /// A value in 0 .. range - 1.
    virtual int Random(int range) = 0;
};

/// The classic Pascal run-time generator: a 32-bit linear congruence whose
/// high bits scale the result into the range.
class RtlRandom final : public RandomGenerator
{
public:
    void Randomize(quint32 seed) override { m_seed = seed; }
    int Random(int range) override
    {
        m_seed = m_seed * 0x08088405u + 1u;
        return int((quint64(m_seed) * quint64(range)) >> 32);
    }

private:
    quint32 m_seed = 0;
};

} // namespace pekarun
