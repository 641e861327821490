/*
 * Measures how different two TColor values look under a given kind of vision. A colour is unpacked
 * to linear RGB, put through the vision's matrix if it has one, and converted to CIELAB;
 * difference() does this for both colours and hands the results to ciede2000(). The simulation has
 * to come before the CIELAB step, because its matrices expect linear light. The functions keep no
 * state and read only the constant table of visions.
 */
#pragma once

// How far apart two colours look, to people with normal colour vision and to
// people with each of the three kinds of dichromacy: CIEDE2000 differences of
// colours simulated with Machado, Oliveira and Fernandes (2009) at severity 1.

#include "QuizColors.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>

namespace pekarun::test {

using Rgb = std::array<double, 3>; ///< linear RGB, 0..1
using Lab = std::array<double, 3>; ///< CIELAB, D65 white
using Matrix3 = std::array<Rgb, 3>;

// Undoes the sRGB transfer curve. Channels up to 10 take the straight part, higher ones the power:
// 128 gives about 0.216, not 0.5.
inline double linearFromSrgb(unsigned channel)
{
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// TColor keeps red in the lowest byte and blue in the third, so 0x0000FF is pure red.
inline Rgb linearRgb(TColor color)
{
    return {linearFromSrgb(color & 0xFF), linearFromSrgb((color >> 8) & 0xFF), linearFromSrgb((color >> 16) & 0xFF)};
}

/// The matrices act on linear RGB; what falls outside the gamut is clipped.
inline Rgb transformed(const Matrix3 &m, const Rgb &rgb)
{
    Rgb out{};
    for (int row = 0; row < 3; ++row) {
        const double v = m[row][0] * rgb[0] + m[row][1] * rgb[1] + m[row][2] * rgb[2];
        // Pure red under the tritanopia matrix comes to (1.256, -0.078, 0.005) and is clipped to
        // (1, 0, 0.005).
        out[row] = std::clamp(v, 0.0, 1.0);
    }
    return out;
}

inline Lab labFromLinearRgb(const Rgb &rgb)
{
    const double x = 0.4124564 * rgb[0] + 0.3575761 * rgb[1] + 0.1804375 * rgb[2];
    const double y = 0.2126729 * rgb[0] + 0.7151522 * rgb[1] + 0.0721750 * rgb[2];
    const double z = 0.0193339 * rgb[0] + 0.1191920 * rgb[1] + 0.9503041 * rgb[2];
    const auto f = [](double t) {
        constexpr double delta = 6.0 / 29.0;
        // The straight piece meets the cube root at delta cubed, about 0.0089, and avoids its
        // steep slope near zero. Black gives 4/29, which makes the lightness 116 * 4/29 - 16 = 0.
        return t > delta * delta * delta ? std::cbrt(t) : t / (3 * delta * delta) + 4.0 / 29.0;
    };
    // The divisors are the row sums of the matrix above, so white gives 1 in all three and ends at
    // L = 100, a = b = 0.
    const double fx = f(x / 0.95047), fy = f(y / 1.0), fz = f(z / 1.08883);
    return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

/// CIEDE2000 with kL = kC = kH = 1, as Sharma, Wu and Dalal (2005) give it.
inline double ciede2000(const Lab &first, const Lab &second)
{
    constexpr double pi = std::numbers::pi;
    const auto radians = [](double degrees) { return degrees * pi / 180; };
    const auto pow7 = [](double v) { return v * v * v * v * v * v * v; };
    const double twentyFive7 = pow7(25.0);

    const double meanC = (std::hypot(first[1], first[2]) + std::hypot(second[1], second[2])) / 2;
    // Stretches the a axis for colours near grey: g is 0.5 at zero chroma and falls towards 0 as
    // chroma grows. It needs the mean chroma of both colours before either is adjusted.
    const double g = 0.5 * (1 - std::sqrt(pow7(meanC) / (pow7(meanC) + twentyFive7)));
    struct Prime {
        double l, c, h;
    };
    const auto prime = [g](const Lab &lab) {
        const double a = (1 + g) * lab[1];
        const double c = std::hypot(a, lab[2]);
        double h = (a == 0 && lab[2] == 0) ? 0 : std::atan2(lab[2], a) * 180 / pi;
        if (h < 0)
            h += 360;
        return Prime{lab[0], c, h};
    };
    const Prime p1 = prime(first), p2 = prime(second);

    // A grey has no hue, so the hue difference counts as zero if either colour is grey.
    const bool achromatic = p1.c * p2.c == 0;
    double dh = achromatic ? 0 : p2.h - p1.h;
    // Takes the short way round the circle: from 350 to 10 degrees is -340, which becomes 20.
    if (dh > 180)
        dh -= 360;
    else if (dh < -180)
        dh += 360;
    const double dL = p2.l - p1.l;
    const double dC = p2.c - p1.c;
    const double dH = 2 * std::sqrt(p1.c * p2.c) * std::sin(radians(dh / 2));

    const double meanL = (p1.l + p2.l) / 2;
    const double meanCPrime = (p1.c + p2.c) / 2;
    // With a grey, whose hue is set to 0, the undivided sum is already the other colour's hue.
    double meanH = p1.h + p2.h;
    if (!achromatic) {
        if (std::abs(p1.h - p2.h) > 180)
            meanH += meanH < 360 ? 360 : -360;
        meanH /= 2;
    }
    const double t = 1 - 0.17 * std::cos(radians(meanH - 30)) + 0.24 * std::cos(radians(2 * meanH))
                     + 0.32 * std::cos(radians(3 * meanH + 6)) - 0.20 * std::cos(radians(4 * meanH - 63));
    const double dTheta = 30 * std::exp(-std::pow((meanH - 275) / 25, 2));
    const double rC = 2 * std::sqrt(pow7(meanCPrime) / (pow7(meanCPrime) + twentyFive7));
    const double l50 = (meanL - 50) * (meanL - 50);
    // Lightness differences count in full around L = 50 and less towards black and white, where sL
    // reaches about 1.75.
    const double sL = 1 + 0.015 * l50 / std::sqrt(20 + l50);
    const double sC = 1 + 0.045 * meanCPrime;
    const double sH = 1 + 0.015 * meanCPrime * t;
    // Couples chroma and hue differences in the blues, strongest at a mean hue of 275. The signs
    // of dC and dH matter here, so neither may be made absolute.
    const double rT = -std::sin(radians(2 * dTheta)) * rC;
    const double l = dL / sL, c = dC / sC, h = dH / sH;
    return std::sqrt(l * l + c * c + h * h + rT * c * h);
}

struct Vision {
    const char *name;
    // Empty for normal vision, which skips the matrix and its clipping.
    std::optional<Matrix3> simulation;
};

// Normal vision must stay first: the ink name test takes it as Visions[0].
inline const std::array<Vision, 4> Visions{{
    {"normal", std::nullopt},
    {"protanopia",
     Matrix3{{{0.152286, 1.052583, -0.204868}, {0.114503, 0.786281, 0.099216}, {-0.003882, -0.048116, 1.051998}}}},
    {"deuteranopia",
     Matrix3{{{0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413}, {-0.011820, 0.042940, 0.968881}}}},
    {"tritanopia",
     Matrix3{{{1.255528, -0.076749, -0.178779}, {-0.078411, 0.930809, 0.147602}, {0.004733, 0.691367, 0.303900}}}},
}};

/// The colour as someone with this vision sees it.
inline Lab seenAs(const Vision &vision, TColor color)
{
    const Rgb rgb = linearRgb(color);
    return labFromLinearRgb(vision.simulation ? transformed(*vision.simulation, rgb) : rgb);
}

inline double difference(const Vision &vision, TColor first, TColor second)
{
    return ciede2000(seenAs(vision, first), seenAs(vision, second));
}

} // namespace pekarun::test
