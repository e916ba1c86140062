import kobrant

print(kobrant.Battle.rng_stream(42, 3))
