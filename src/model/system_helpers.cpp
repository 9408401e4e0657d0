/*
 * Hands folder browsing to the Ui port, recording the start folder first.
 */
#include "model/system_helpers.h"

#include "platform/ui_port.h"

namespace pelmo {

std::string BrowseStartFolder;

std::string BrowseForFolder(const std::string& title, const std::string& startFolder) {
    // Stored before the browser opens, so cancelling does not restore the earlier folder.
    BrowseStartFolder = startFolder;
    return Ui().BrowseForFolder(title, startFolder);
}

}  // namespace pelmo
