// qorsim: the calculation engine program, started by the workbench as
//   qorsim PROJECTFILE "$" "$$"
// and by a person also as qorsim --help or qorsim --version.
#include <string>
#include <vector>

#include "engine/run.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
    return qorsim::RunProgram(args);
}
