// The engine's reading of a project (input: QORSIM.INI, BAS, XY, PAT, STF, WQI and PHF,
// separated by zero bytes; an empty part is a file the project does not have), then its rules.
#include "engine/model_input.h"
#include "engine/rules.h"
#include "fuzz_support.h"

using namespace pelmo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const char* kNames[] = {"QORSIM.INI", "F.BAS", "F.XY", "F.PAT", "F.STF", "F.WQI", "F.PHF"};
    const auto parts = fuzz::Parts(data, size, 7);
    fuzz::NewProject();
    std::string pro = ";fuzz\r\n";
    for (size_t i = 0; i < parts.size(); ++i) {
        if (parts[i].empty()) continue;
        fuzz::WriteProjectFile(kNames[i], parts[i]);
        if (i > 0) pro += std::string(kNames[i]) + "\r\n";
    }
    fuzz::WriteProjectFile("F.PRO", pro);
    qorsim::ProjectInput input;
    qorsim::Report report;
    if (!qorsim::ReadProject(fuzz::Folder() + "F.PRO", &input, &report)) return 0;
    fuzz::CheckConsistent("after the engine read the project");
    std::vector<std::string> errors;
    qorsim::ParseRules(input.net, &errors);
    return 0;
}
