"""The benchmark's 95 % interval of a median holds the true median at least 95 % of the time."""
import math
import random
import sys
import unittest

from median_interval import median_interval


def lognormal(rng):
    return 1.07 * math.exp(rng.gauss(0, 0.15))


def two_modes(rng):
    # Start-up ratios on a shared machine: most pairs near 1, some pushed far out by load.
    return rng.gauss(1.02, 0.06) if rng.random() < 0.7 else rng.gauss(1.25, 0.1)


def uniform(rng):
    return rng.uniform(0.7, 1.5)


def true_median(draw, rng, samples=200_001):
    return sorted(draw(rng) for _ in range(samples))[samples // 2]


class MedianInterval(unittest.TestCase):
    def test_coverage_by_simulation(self):
        rng = random.Random(20261216)
        trials = 4000
        for draw in (lognormal, two_modes, uniform):
            median = true_median(draw, rng)
            for n in (20, 40, 100):
                with self.subTest(distribution=draw.__name__, pairs=n):
                    held = 0
                    for _ in range(trials):
                        low, high = median_interval([draw(rng) for _ in range(n)])
                        held += low <= median <= high
                    coverage = held / trials
                    # 3.5 standard errors of a 95 % proportion over 4000 trials: 0.012.
                    self.assertGreaterEqual(coverage, 0.938, coverage)
                    # Order statistics give at most a few points above the level.
                    self.assertLessEqual(coverage, 0.98, coverage)

    def test_order_statistics_of_known_sizes(self):
        values = list(range(1, 101))
        rng = random.Random(1)
        for n, low_rank in ((6, 1), (20, 6), (40, 14), (100, 40)):
            with self.subTest(n=n):
                sample = rng.sample(values, n)
                ordered = sorted(sample)
                self.assertEqual(median_interval(sample), (ordered[low_rank - 1], ordered[n - low_rank]))

    def test_too_few_values_for_the_level(self):
        self.assertIsNone(median_interval([1.0, 2.0, 3.0, 4.0, 5.0]))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
