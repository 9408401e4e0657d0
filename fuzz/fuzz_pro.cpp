// The project file (PRO): the names of the section files that exist in the folder.
#include "files/pro_file.h"
#include "fuzz_support.h"
#include "model/app_objects.h"
#include "model/model_state.h"
#include "platform/fs.h"

using namespace pelmo;

namespace {
bool Open() {
    for (const char* stem : {"F", "TOWN"})
        for (const char* ext : {"BAS", "PAT", "STF", "WQI", "BRK", "XY", "PHF", "CON"})
            fuzz::WriteProjectFile(std::string(stem) + "." + ext, "");
    AppObject().Files().PROfile = "F.PRO";
    ProFileLoaded = false;
    OpenProFile();
    return ProFileLoaded;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::NewProject();
    fuzz::WriteProjectFile("F.PRO", fuzz::Text(data, size));
    if (!Open()) return 0;
    fuzz::CheckConsistent("after reading");
    // Every name taken names one file of the folder as the system will receive it.
    const clsFiles& f = AppObject().Files();
    for (const std::string* name :
         {&f.BASfile, &f.PATfile, &f.STFfile, &f.WQIfile, &f.BRKfile, &f.XYfile, &f.PHFfile, &f.CONfile})
        if (!name->empty() && StoredNameFaultOf(*name) != StoredNameFault::kNone)
            fuzz::Fail("a name the system would receive otherwise was taken", *name);
    // Lines it cannot use, kept for the message that stops an open without coordinates file,
    // are faults told as a message is.
    if (fuzz::MessagesShown() != 0 || !TakeProFileFaults().empty()) return 0;
    fuzz::CheckSaveAndReopen(
        {{"F.PRO"},
         [] { return ProFileText(); },
         [] { return WriteProFile(); },
         [] { return Open() && fuzz::MessagesShown() == 0 && TakeProFileFaults().empty(); }});
    return 0;
}
