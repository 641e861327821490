"""The confidence interval of a quantile from the sample's own order statistics."""
from math import exp, lgamma, log


def quantile_interval(values, quantile, level=0.95):
    """(low, high) from the sorted values that holds the given quantile of the values'
    distribution with at least the given probability, for independent values of a
    continuous distribution. An end is None when there are too few values for it."""
    ordered = sorted(values)
    n = len(ordered)
    # The k-th smallest value lies below the quantile exactly when at least k values
    # do: a binomial count with p = quantile. Each end may miss by half of what the
    # level leaves. Logarithms keep the terms finite for thousands of values.
    below = [exp(lgamma(n + 1) - lgamma(k + 1) - lgamma(n - k + 1) + k * log(quantile) + (n - k) * log(1 - quantile))
             for k in range(n + 1)]
    tail = (1 - level) / 2
    low_rank, missed = 0, 0.0
    while missed + below[low_rank] <= tail:
        missed += below[low_rank]
        low_rank += 1
    high_rank, missed = n + 1, 0.0
    while high_rank > 0 and missed + below[high_rank - 1] <= tail:
        missed += below[high_rank - 1]
        high_rank -= 1
    return (ordered[low_rank - 1] if low_rank > 0 else None,
            ordered[high_rank - 1] if high_rank <= n else None)
