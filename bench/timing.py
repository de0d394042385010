"""Best-of-N timing with the candidates' samples interleaved, for benchmarks that compare with a reference.

A sample repeats one call until it lasts about SAMPLE_SECONDS and gives the mean time per call; each
round takes one sample of every candidate in turn, so a busy spell of the machine hits them alike,
and the fastest sample of each counts.
"""
from __future__ import annotations

import math
import time

SAMPLE_SECONDS = 0.025


def sample(fn, arg, reps: int) -> float:
    start = time.perf_counter()
    for _ in range(reps):
        fn(arg)
    return (time.perf_counter() - start) / reps


def reps_for(fn, arg) -> int:
    start = time.perf_counter()
    fn(arg)
    once = time.perf_counter() - start
    return max(1, min(10_000, int(SAMPLE_SECONDS / max(once, 1e-7))))


def compare(calls: list[tuple], runs: int) -> list[float]:
    """Best seconds per call of each (function, argument), samples interleaved."""
    reps = [reps_for(fn, arg) for fn, arg in calls]
    best = [math.inf] * len(calls)
    for _ in range(runs):
        for i, (fn, arg) in enumerate(calls):
            best[i] = min(best[i], sample(fn, arg, reps[i]))
    return best
