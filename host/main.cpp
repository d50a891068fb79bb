// The simulator: the page on a desk, without a station.
#include <iostream>

#include "host/command_line.h"

int main(int argc, char** argv) {
    return cab::host::runCommandLine(argc, argv, std::cout, std::cerr);
}
