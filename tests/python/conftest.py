"""Test set-up: the tests exercise the installed tovak_codec, never the source tree's copy,
and the property tests draw the same examples on every run.

`python -m pytest` run from the repository root puts the root on sys.path, where
tovak_codec/ has no built extension module; drop it so the import finds the
installed package.

The "repeatable" profile derives Hypothesis's examples from each test instead of a
random seed, so a run fails only where every run fails, and a failure shows again
when rerun. `--hypothesis-profile=default` draws new examples each run, to look for
new failures.
"""

import os
import sys

from hypothesis import HealthCheck, settings

_REPO_ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path[:] = [entry for entry in sys.path if os.path.abspath(entry or os.curdir) != _REPO_ROOT]

# Before the test modules build their settings, which start from the loaded profile.
settings.register_profile(
    "repeatable",
    derandomize=True,
    database=None,
    deadline=None,
    print_blob=True,
    suppress_health_check=[HealthCheck.too_slow],
)
settings.load_profile("repeatable")
