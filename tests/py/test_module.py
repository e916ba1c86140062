import kobrant


def test_module_imports():
    assert kobrant.__name__ == "kobrant"
    assert kobrant.__file__.endswith(".abi3.so")
