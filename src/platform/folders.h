#pragma once
// Where the program keeps its settings on this platform.
#include <string>

namespace pelmo {
// "major.minor" of the program version, both without leading zeros.
std::string AppVersionText();
// The user's configuration folder: $XDG_CONFIG_HOME when it is an absolute path, else
// $HOME/.config (the home folder of the password database when HOME is not set); "" when
// neither is known (HOME set empty or relative).
std::string UserConfigHome();
// UserConfigHome() + "/Dovu Tervaline/Pelmo/<major.minor>"; "" when there is no configuration
// folder. Not created here.
std::string UserSettingsDir();
// The machine-wide folder: $PELMO_MACHINE_DIR when set, else
// "/etc/xdg/Dovu Tervaline/Pelmo/<major.minor>" (normally writable only by the administrator).
std::string MachineSettingsDir();
}  // namespace pelmo
