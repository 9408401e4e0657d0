// qorsim: the calculation engine program, started by the workbench as
//   qorsim PROJECTFILE "$" "$$"
#include <string>
#include <vector>

#include "engine/run.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
    return qorsim::RunProgram(args);
}
