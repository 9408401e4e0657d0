// Opens every project of the shared networks folder and saves it again, under "." and ","
// as decimal symbols, into copies below the folder given: `save_projects OUT`. Two runs of
// different builds are compared with `diff -r`, so a change to the readers or writers can be
// shown to keep every saved file byte for byte. Each copy also gets the messages the open
// and the save showed (MESSAGES.txt). Settings go to OUT/home, never the user's own.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "files/project.h"
#include "model/app_objects.h"
#include "model/model_state.h"
#include "platform/recording_ui.h"
#include "platform/regional.h"
#include "platform/ui_port.h"
#include "support/open_project.h"

namespace fs = std::filesystem;
using namespace pelmo;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: save_projects OUT\n");
        return 2;
    }
    const fs::path networks = PELMO_NETWORKS_DIR;
    const fs::path out = fs::absolute(argv[1]);
    if (!fs::exists(networks)) {
        std::fprintf(stderr, "no shared networks at %s\n", networks.c_str());
        return 0;
    }
    fs::create_directories(out / "home" / "machine");
    setenv("HOME", (out / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (out / "home" / ".config").c_str(), 1);
    setenv("PELMO_MACHINE_DIR", (out / "home" / "machine").c_str(), 1);
    std::vector<fs::path> projects;
    for (const auto& e : fs::recursive_directory_iterator(networks))
        if (e.is_regular_file() && e.path().extension() == ".PRO") projects.push_back(e.path());
    std::sort(projects.begin(), projects.end());
    int failed = 0;
    for (const char* decimal : {".", ","}) {
        RegionalSymbols symbols;
        symbols.decimal = decimal;
        symbols.grouping = std::string(decimal) == "." ? "," : ".";
        SetRegional(symbols);
        for (const fs::path& pro : projects) {
            const fs::path copy = out / (std::string("decimal") + (decimal[0] == '.' ? "-point" : "-comma")) /
                                  fs::relative(pro.parent_path(), networks);
            fs::create_directories(copy);
            for (const auto& f : fs::directory_iterator(pro.parent_path()))
                if (f.is_regular_file())
                    fs::copy_file(f.path(), copy / f.path().filename(), fs::copy_options::overwrite_existing);
            for (const auto& f : fs::directory_iterator(copy))
                fs::permissions(f.path(), fs::perms::owner_write, fs::perm_options::add);
            RecordingUi ui;
            InstallUi(&ui);
            ResetModelState();
            ResetAppObject();
            const bool opened = OpenProjectFile((copy / pro.filename()).string());
            const bool saved = opened && SaveProject();
            InstallUi(nullptr);
            std::ofstream(copy / "MESSAGES.txt") << "opened " << opened << " saved " << saved << "\n"
                                                 << ui.AllPrompts() << "\n";
            if (!saved) ++failed, std::fprintf(stderr, "%s: not saved\n", pro.c_str());
        }
    }
    return failed == 0 ? 0 : 1;
}
