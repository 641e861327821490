"""The benchmark's 95 % interval of a quantile holds the true quantile at least 95 % of the time."""
import math
import random
import sys
import unittest

from quantile_interval import quantile_interval


def lognormal(rng):
    return 1.07 * math.exp(rng.gauss(0, 0.15))


def two_modes(rng):
    # Start-up ratios on a shared machine: most pairs near 1, some pushed far out by load.
    return rng.gauss(1.02, 0.06) if rng.random() < 0.7 else rng.gauss(1.25, 0.1)


def uniform(rng):
    return rng.uniform(0.7, 1.5)


def key_to_screen(rng):
    # Answers on a shared machine: about 1.4 ms, a long tail where another process runs.
    return 1.0 + rng.expovariate(2.5) + (rng.expovariate(0.5) if rng.random() < 0.02 else 0.0)


def true_quantile(draw, quantile, rng, samples=400_001):
    return sorted(draw(rng) for _ in range(samples))[int(quantile * samples)]


class QuantileInterval(unittest.TestCase):
    def test_coverage_by_simulation(self):
        rng = random.Random(20261216)
        trials = 4000
        cases = [(draw, 0.5, n) for draw in (lognormal, two_modes, uniform) for n in (20, 40, 100)]
        cases += [(draw, 0.99, 600) for draw in (key_to_screen, uniform)]
        for draw, quantile, n in cases:
            with self.subTest(distribution=draw.__name__, quantile=quantile, values=n):
                truth = true_quantile(draw, quantile, rng)
                held = 0
                for _ in range(trials):
                    low, high = quantile_interval([draw(rng) for _ in range(n)], quantile)
                    held += low <= truth <= high
                coverage = held / trials
                # 3.5 standard errors of a 95 % proportion over 4000 trials: 0.012.
                self.assertGreaterEqual(coverage, 0.938, coverage)
                # Order statistics give at most a few points above the level.
                self.assertLessEqual(coverage, 0.98, coverage)

    def test_order_statistics_of_known_sizes(self):
        rng = random.Random(1)
        # Ranks from exact binomial sums; 5000 values overflow a float binomial coefficient.
        for quantile, n, low_rank, high_rank in ((0.5, 6, 1, 6), (0.5, 20, 6, 15), (0.5, 40, 14, 27),
                                                 (0.5, 100, 40, 61), (0.99, 600, 589, 599),
                                                 (0.99, 5000, 4936, 4964)):
            with self.subTest(quantile=quantile, n=n):
                sample = [rng.random() for _ in range(n)]
                ordered = sorted(sample)
                self.assertEqual(quantile_interval(sample, quantile), (ordered[low_rank - 1], ordered[high_rank - 1]))

    def test_too_few_values_for_an_end(self):
        self.assertEqual(quantile_interval([1.0, 2.0, 3.0, 4.0, 5.0], 0.5), (None, None))
        # Even all of 120 values fall below the 99th percentile 30 % of the time.
        low, high = quantile_interval([float(k) for k in range(1, 121)], 0.99)
        self.assertEqual((low, high), (116.0, None))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
