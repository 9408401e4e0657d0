#pragma once
// What a save, a calculation or a print that the end of the program cut short left in the
// project folder, removed at the next open of the project: after a save's journal has been
// read (files/save_journal.h), which decides what its temporary files are for, and after a
// calculation's record has been mended (shell/unfinished_run.h).
namespace pelmo {

// Removes this user's leftovers from the open project's folder, and says so naming them: the
// temporary files of this project's saves ("~TOWN.BAS.TMP" ...) while no journal of it is
// there, the shared temporary names of earlier versions ("~TMP.BAS" ...) that no journal in
// the folder names, the partial files of prints (platform/partial_file.h) and, while no
// calculation runs in the folder, the results and hydraulics files a run had begun
// ("NAME.OUT.part", "NAME.HBI.part") and the mark of a calculation that ended without letting
// it go (QORSIM.RUN), and the temporary file of a whole-file write of one of the project's own
// files (".~TOWN.PRO.XXXXXX", the project dialog's). Only regular files of this user's, never
// through a link; nothing of another project's saves, nor of a project another user holds.
// A save's file of a file the project names and lacks ("~TOWN.PAT.TMP" without TOWN.PAT) may
// be its only whole copy: it is kept, and the message names the missing file and every copy
// of it (its backups too). The previous contents a save kept meanwhile ("~TOWN.PRO.OLD",
// ".BAKOLD", ".COPY") go once the file or its backup holds them too; otherwise they are kept
// and named.
void RemoveLeftovers();

}  // namespace pelmo
