#pragma once
// Opens a project from a path to its .PRO file the way File > Open does after the file
// dialog: for tests and benchmarks that need an open project without the dialog.
#include <string>

#include "files/file_paths.h"
#include "files/pro_file.h"
#include "files/project.h"
#include "model/app_objects.h"
#include "model/model_state.h"

namespace pelmo {

// Sets the project folder and file, reads the project file and opens the project. True when
// the project is open.
inline bool OpenProjectFile(const std::string& proPath) {
    clsFiles& files = AppObject().Files();
    files.SetPath(GetFolder(proPath, false));
    files.PROfile = StripPath(proPath, false);
    ProFileLoaded = false;
    OpenProFile();
    if (!ProFileLoaded) return false;
    OpenProject();
    return AppObject().Status == 1;
}

}  // namespace pelmo
