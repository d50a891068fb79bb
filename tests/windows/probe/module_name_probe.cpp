// A library of its own for the tests of a module's file name: they copy it under other names, load
// it and ask whose address this is.
extern "C" __declspec(dllexport) int probeAddress() {
    return 1;
}
