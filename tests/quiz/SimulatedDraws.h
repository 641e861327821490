#pragma once

#include <QtGlobal>

#include <cmath>
#include <random>

namespace pekarun::test {

/// Draws for simulated players. Uniform in (0, 1) from the raw generator, so the
/// draws are the same with every standard library.
class Draws
{
public:
    explicit Draws(quint64 seed)
        : m_bits(seed)
    {
    }
    double uniform() { return (double(m_bits() >> 11) + 0.5) / 9007199254740992.0; }
    double normal() { return std::sqrt(-2 * std::log(uniform())) * std::cos(2 * M_PI * uniform()); }
    /// Ex-Gaussian: normal(mu, sigma) plus exponential(tau).
    double exGaussian(double mu, double sigma, double tau) { return mu + sigma * normal() - tau * std::log(uniform()); }
    int below(int n) { return int(uniform() * n); }
    quint32 seed() { return quint32(m_bits()); }

private:
    std::mt19937_64 m_bits;
};

} // namespace pekarun::test
