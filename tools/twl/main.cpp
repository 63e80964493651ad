/*
 * Hands the command line to twltool::run and exits with its status.
 */
#include "twl.h"

#include <iostream>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return twltool::run(args, std::cout, std::cerr);
}
