// ktbl: the table engine from the command line.
#include "platform/os/console.h"
#include "tools/ktbl/commands.h"

#include <iostream>

int main(int argc, char **argv) {
    // CSV is written with CRLF line ends of its own.
    os::SetBinaryMode(stdout);
    return ktbltool::RunKtbl(argc, argv, std::cout, std::cerr);
}
