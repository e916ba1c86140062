import re

import pytest
from hypothesis import given, strategies as st

from kobrant import Battle

U64 = 2**64 - 1
MASK64 = U64


def published_pcg32(seed, n):
    """The published PCG32 (XSH RR), seeded with the seed as initial state and stream."""
    inc = ((seed << 1) | 1) & MASK64
    state = 0

    def step(s):
        return (s * 6364136223846793005 + inc) & MASK64

    state = step(state)
    state = (state + seed) & MASK64
    state = step(state)
    out = []
    for _ in range(n):
        old = state
        state = step(state)
        xorshifted = (((old >> 18) ^ old) >> 27) & 0xFFFFFFFF
        rot = old >> 59
        out.append(((xorshifted >> rot) | (xorshifted << ((-rot) & 31))) & 0xFFFFFFFF)
    return out


def test_rng_stream_worked_values():
    assert Battle.rng_stream(42, 3) == [1085446021, 176895750, 789123591]
    assert Battle.rng_stream(42, 0) == []


@given(st.integers(0, U64), st.integers(0, 20))
def test_rng_stream_is_the_published_generator(seed, n):
    assert Battle.rng_stream(seed, n) == published_pcg32(seed, n)


@given(st.integers(0, U64), st.integers(0, 10), st.integers(0, 10))
def test_rng_stream_prefix(seed, a, b):
    assert Battle.rng_stream(seed, a + b)[:a] == Battle.rng_stream(seed, a)


class Index:
    def __init__(self, v):
        self.v = v

    def __index__(self):
        return self.v


@pytest.mark.parametrize(
    "args, kwargs",
    [
        ((42, 3), {}),
        ((), {"seed": 42, "n": 3}),
        ((), {"n": 3, "seed": 42}),
        ((42,), {"n": 3}),
        ((Index(42), Index(3)), {}),
    ],
)
def test_rng_stream_by_position_or_keyword(args, kwargs):
    assert Battle.rng_stream(*args, **kwargs) == [1085446021, 176895750, 789123591]


def test_rng_stream_range_ends():
    assert Battle.rng_stream(0, 1) == published_pcg32(0, 1)
    assert Battle.rng_stream(U64, 2) == published_pcg32(U64, 2)
    assert Battle.rng_stream(True, 1) == published_pcg32(1, 1)  # bool is an int


@pytest.mark.parametrize(
    "args, kwargs, error, message",
    [
        ((), {}, TypeError,
         "Battle.rng_stream() missing 2 required positional arguments: 'seed' and 'n'"),
        ((1,), {}, TypeError, "Battle.rng_stream() missing 1 required positional argument: 'n'"),
        ((), {"n": 1}, TypeError,
         "Battle.rng_stream() missing 1 required positional argument: 'seed'"),
        ((1, 2, 3), {}, TypeError,
         "Battle.rng_stream() takes 2 positional arguments but 3 were given"),
        ((1, 2), {"x": 3}, TypeError,
         "Battle.rng_stream() got an unexpected keyword argument 'x'"),
        ((1,), {"seed": 2}, TypeError,
         "Battle.rng_stream() got multiple values for argument 'seed'"),
        ((-1, 1), {}, OverflowError, "argument 'seed': int is outside 0 to 18446744073709551615"),
        ((2**64, 1), {}, OverflowError,
         "argument 'seed': int is outside 0 to 18446744073709551615"),
        ((-(2**70), 1), {}, OverflowError,
         "argument 'seed': int is outside 0 to 18446744073709551615"),
        ((1, -1), {}, OverflowError, "argument 'n': int is outside 0 to 18446744073709551615"),
        ((1, 2**64), {}, OverflowError, "argument 'n': int is outside 0 to 18446744073709551615"),
        ((1.0, 1), {}, TypeError,
         "argument 'seed': 'float' object cannot be interpreted as an integer"),
        (("42", 1), {}, TypeError,
         "argument 'seed': 'str' object cannot be interpreted as an integer"),
        ((None, 1), {}, TypeError,
         "argument 'seed': 'NoneType' object cannot be interpreted as an integer"),
        ((1, [3]), {}, TypeError,
         "argument 'n': 'list' object cannot be interpreted as an integer"),
        # Arguments are converted in signature order: seed's fault is reported first.
        ((-1, "x"), {}, OverflowError,
         "argument 'seed': int is outside 0 to 18446744073709551615"),
    ],
)
def test_rng_stream_refusals(args, kwargs, error, message):
    with pytest.raises(error) as caught:
        Battle.rng_stream(*args, **kwargs)
    assert type(caught.value) is error
    assert str(caught.value) == message


def test_rng_stream_exception_from_index_passes_unchanged():
    class Broken:
        def __index__(self):
            raise KeyError("inside")

    with pytest.raises(KeyError):
        Battle.rng_stream(Broken(), 1)


# The list is built whole: an n past the stated limit is refused before anything is allocated
# (near 2^31 one call took a machine's whole memory).
RNG_STREAM_LIMIT = 2**24


@pytest.mark.parametrize("n", [RNG_STREAM_LIMIT + 1, 2**31 - 1, 2**32, 2**63, U64])
def test_rng_stream_refuses_an_n_past_its_limit(n):
    with pytest.raises(ValueError) as caught:
        Battle.rng_stream(1, n)
    assert str(caught.value) == f"n {n} is beyond {RNG_STREAM_LIMIT}, the most outputs one call gives"


def test_rng_stream_states_its_limit():
    assert f"n is at most {RNG_STREAM_LIMIT} (2^24)" in Battle.rng_stream.__doc__


def test_provenance_shape():
    commit, tree = Battle.provenance()
    assert re.fullmatch(r"[0-9a-f]{40}", commit)
    assert tree in ("clean", "dirty", "unknown")
    assert Battle.provenance() == (commit, tree)


@pytest.mark.parametrize(
    "call, message",
    [
        (lambda: Battle.provenance(1), "Battle.provenance() takes no arguments (1 given)"),
        (lambda: Battle.provenance(x=1), "Battle.provenance() takes no keyword arguments"),
    ],
)
def test_provenance_takes_no_arguments(call, message):
    with pytest.raises(TypeError, match=re.escape(message)):
        call()
