// The engine's settings file QORSIM.INI.
#include "engine/settings.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qorsim::EngineSettings settings;
    std::string error;
    // The result and error text are ignored: only a crash or an escaping exception counts.
    qorsim::ReadEngineSettings(pelmo::fuzz::Text(data, size), &settings, &error);
    return 0;
}
