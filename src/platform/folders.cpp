/*
 * Builds the paths of the settings folders from the environment, the password database and the
 * program's identity. An empty user folder means that none is known, which callers must handle
 * before joining a name to it.
 */
#include "platform/folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/app_info.h"
#include "platform/fs.h"

namespace pelmo {
namespace {
// Unset and empty both come back as "", so UserConfigHome asks getenv itself where it must tell
// them apart.
std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? FromOsPath(value) : "";
}

std::string SettingsSubPath() {
    return std::string(kCompanyName) + "/" + kProductName + "/" + AppVersionText();
}
}  // namespace

std::string AppVersionText() {
    return std::to_string(kVersionMajor) + "." + std::to_string(kVersionMinor);
}

std::string UserConfigHome() {
    std::string xdg = Env("XDG_CONFIG_HOME");
    if (!xdg.empty() && xdg[0] == '/') return xdg;  // a relative value is to be ignored
    // The password database only when HOME is not set at all; a HOME set empty names none.
    const char* homeVar = std::getenv("HOME");
    std::string home = homeVar ? FromOsPath(homeVar) : "";
    if (!homeVar) {
        std::vector<char> buffer(16384);
        passwd pw;
        passwd* result = nullptr;
        // A return of 0 with a null result means that the user has no entry, so both are checked.
        if (::getpwuid_r(::getuid(), &pw, buffer.data(), buffer.size(), &result) == 0 && result &&
            result->pw_dir)
            home = FromOsPath(result->pw_dir);
    }
    if (home.empty() || home[0] != '/') return "";
    return JoinPath(home, ".config");
}

std::string UserSettingsDir() {
    std::string base = UserConfigHome();
    return base.empty() ? "" : JoinPath(base, SettingsSubPath());
}

std::string MachineSettingsDir() {
    std::string dir = Env("PELMO_MACHINE_DIR");
    // The variable's folder is taken as it stands, without company, product or version added.
    if (!dir.empty()) return dir;
    return "/etc/xdg/" + SettingsSubPath();
}

}  // namespace pelmo
