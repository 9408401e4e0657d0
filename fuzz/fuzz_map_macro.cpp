// The map macro file (.mci / .mco) read into the sample network.
#include "fuzz_support.h"
#include "map/map_macro.h"
#include "map/map_state.h"
#include "model/model_state.h"
#include "model/name_index.h"
#include "shell/main_logic.h"

using namespace pelmo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::NewProject();
    fuzz::LoadBaseNetwork();
    BuildNodeIndex();
    BuildLinkIndex();
    InitDefaultColors();
    EnsureMapTables();
    NodeInfoFlags.ReDim(1, NodeCount);
    LinkInfoFlags.ReDim(1, LinkCount);
    const std::string bytes = fuzz::Text(data, size);
    MapMacro macro;
    for (bool older : {false, true}) {
        const MacroRead read = ParseMacroFile(bytes, older, macro);
        if (read == MacroRead::OlderRelease && older) continue;
        if (read != MacroRead::Read) return 0;
    }
    ApplyMapMacro(macro);
    fuzz::CheckConsistent("after applying the macro");
    // What the map holds now saves and reads back to the same bytes.
    const std::string saved = MacroFileBytes(CurrentMapMacro(-1, 0));
    MapMacro again;
    if (ParseMacroFile(saved, false, again) != MacroRead::Read) fuzz::Fail("the saved macro does not read");
    if (MacroFileBytes(again) != saved) fuzz::Fail("the saved macro reads back otherwise");
    return 0;
}
