"""Test set-up: the tests exercise the installed tovak_codec, never the source tree's copy.

`python -m pytest` run from the repository root puts the root on sys.path, where
tovak_codec/ has no built extension module; drop it so the import finds the
installed package.
"""

import os
import sys

_REPO_ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path[:] = [entry for entry in sys.path if os.path.abspath(entry or os.curdir) != _REPO_ROOT]
