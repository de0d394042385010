"""What an Optimize container says about itself, and how its output reads back against the input JSON."""
from __future__ import annotations

import json


def container_strategies(blob: bytes) -> list[str] | None:
    """The rewrites an Optimize container records: header JSON at 9..9+H, H big-endian at 5..8."""
    if len(blob) < 9 or blob[:4] != b"XKQB":
        return None
    h = int.from_bytes(blob[5:9], "big")
    try:
        return list(json.loads(blob[9:9 + h])["strategies"])
    except (ValueError, KeyError, TypeError):
        return None


def canonical(value):
    """The value with object members sorted and arrays of objects sorted: equal for reordered records."""
    if isinstance(value, dict):
        return {k: canonical(v) for k, v in sorted(value.items())}
    if isinstance(value, list):
        items = [canonical(v) for v in value]
        if items and all(isinstance(v, dict) for v in items):
            items.sort(key=lambda v: json.dumps(v, sort_keys=True))
        return items
    return value


def round_trip(data: bytes, back: bytes) -> str:
    """How the Optimize output reads back: rewrites may drop whitespace and reorder records ("" if it differs)."""
    if back == data:
        return "exact"
    try:
        a, b = json.loads(data), json.loads(back)
    except ValueError:
        return ""
    if a == b:
        return "same JSON"
    return "same JSON up to record order" if canonical(a) == canonical(b) else ""
