// Model text pasted into the sample network: the clipboard's bytes (input starting with the
// clipboard header) or the model text itself. What the paste took, refused elements told
// and left out, must save and reopen as it stands.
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
    // Whatever the paste took (a refused element is told, the others are kept) must save and
    // reopen without a word: the paste refuses every value the readers would refuse.
    if (!ProjectModified) return 0;
    fuzz::ClearMessages();
    fuzz::CheckSaveAndReopen({{"BASE.BAS", "BASE.XY"},
                              [] { return fuzz::NetworkSnapshot() + fuzz::NetworkValues(); },
                              [] { return WriteBasFile() && WriteXYFile(); },
                              [] {
                                  AppObject().Files().BASfile = "BASE.BAS";
                                  AppObject().Files().XYfile = "BASE.XY";
                                  return ReadBasFile("BASE.BAS") == kBasReadOk && fuzz::MessagesShown() == 0;
                              }});
    return 0;
}
