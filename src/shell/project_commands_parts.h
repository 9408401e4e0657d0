#pragma once
// What the files of the project commands share: the main window's state around a command,
// the message of a project another user or window holds, the current folder, and the lock
// of a project as its settings file holds it.
#include <string>

namespace pelmo::project_commands {

void EnableMain(bool enabled);
void RenewMenus();
// The message when another user, or another window of this user, holds a project.
std::string HeldByOtherText(const std::string& proName);
std::string CurrentDirectory();
void SetCurrentDirectory(const std::string& dir);

// The user answered No to the question to save the open project and has changed nothing
// since: the project goes as it was saved, its display settings unwritten too. A question
// asked, a save and the read of a project's settings forget it.
bool SaveDeclined();
void ForgetDeclinedSave();

struct ProjectLock {
    bool held = false;         // by another user, or by another running window of this user
    bool otherWindow = false;  // this user's other window
    bool leftBehind = false;   // another user's, of a program on this machine that has ended
    std::string user;
};
// The lock of the project whose settings file is iniPath, as the "LockFiles" section holds
// it. A "Locked" value that is neither True/False nor a number throws the type mismatch.
ProjectLock LockOf(const std::string& iniPath);

}  // namespace pelmo::project_commands
