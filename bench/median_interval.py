"""The confidence interval of a median from the sample's own order statistics."""
from math import comb


def median_interval(values, level=0.95):
    """(low, high) from the sorted values that holds the median of the values'
    distribution with at least the given probability, for independent values of a
    continuous distribution; None when there are too few values for that level."""
    ordered = sorted(values)
    n = len(ordered)
    # The median lies below the k-th smallest value exactly when fewer than k
    # values fall below it: a binomial count with p = 1/2 on each side.
    outside, k = 0.0, 0
    while 2 * (outside + comb(n, k) / 2 ** n) <= 1 - level:
        outside += comb(n, k) / 2 ** n
        k += 1
    if k == 0:
        return None
    return ordered[k - 1], ordered[n - k]
