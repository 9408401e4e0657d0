// The shared networks the benchmarks open: beside the checkout, or where
// PELMO_NETWORKS_DIR says.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "files/project.h"
#include "model/app_objects.h"
#include "model/model_state.h"
#include "platform/recording_ui.h"
#include "support/open_project.h"

namespace pelmo::bench {

inline std::filesystem::path NetworksDir() {
    if (const char* dir = std::getenv("PELMO_NETWORKS_DIR"); dir && *dir) return dir;
    return PELMO_NETWORKS_DIR;
}

inline std::string SharedNetwork(const std::string& relative) {
    return (NetworksDir() / relative).string();
}

// A fresh model holding the project, its messages kept from the screen; false when the
// project is not there or could not be read.
inline bool OpenQuietly(const std::string& project) {
    if (!std::filesystem::exists(project)) return false;
    static RecordingUi quiet;
    InstallUi(&quiet);
    ResetModelState();
    ResetAppObject();
    return OpenProjectFile(project);
}

}  // namespace pelmo::bench
