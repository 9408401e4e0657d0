// Model text pasted into the sample network: the clipboard's bytes (input starting with the
// clipboard header) or the model text itself. A paste that refused nothing must save and
// reopen as it stands.
#include "files/bas_file.h"
#include "files/model_clip.h"
#include "files/model_text.h"
#include "files/xy_file.h"
#include "fuzz_support.h"
#include "model/app_objects.h"
#include "model/model_state.h"
#include "snapshots.h"

using namespace pelmo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text = fuzz::Text(data, size);
    if (text.rfind("Version:", 0) == 0) text = FragmentFromClipBytes(text);
    fuzz::NewProject();
    fuzz::LoadBaseNetwork();
    ProjectModified = false;
    GetXML_Model(text);
    fuzz::CheckConsistent("after the paste");
    if (fuzz::MessagesShown() != 0 || !ProjectModified) return 0;
    // The model takes a 0 where the basic-data reader's field check warns (a pipe without
    // length, a pump without curve): such a network reopens only with that warning.
    for (int32_t l = 1; l <= LinkCount; ++l) {
        const int32_t k = LinkKinds(l);
        const bool pipe = k == kLinkPipe || k == kLinkCheckValvePipe || k == kLinkClosablePipe;
        if ((pipe && (LinkDiameters(l) == 0 || LinkLengths(l) == 0 || LinkRoughness(l) == 0)) ||
            ((k == kLinkPump || k == kLinkHydrant) && LinkCurveNumbers(l) == 0))
            return 0;
    }
    fuzz::CheckSaveAndReopen({{"BASE.BAS", "BASE.XY"},
                              [] { return fuzz::NetworkSnapshot(); },
                              [] { return WriteBasFile() && WriteXYFile(); },
                              [] {
                                  AppObject().Files().BASfile = "BASE.BAS";
                                  AppObject().Files().XYfile = "BASE.XY";
                                  return ReadBasFile("BASE.BAS") == kBasReadOk && fuzz::MessagesShown() == 0;
                              }});
    return 0;
}
