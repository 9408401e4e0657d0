#pragma once
// The program's own code and read-only data are mapped page by page as a run first touches
// them, and the kernel maps the pages around each one too (64 KB at a time): once mapped,
// they stay in the process's memory to its end, though a run passes through its stages
// (starting, reading the project, preparing, stepping) one after the other and never comes
// back to the code of a stage behind it. LetCodePagesGo unmaps them, so that only the pages
// of the stages still to come are mapped again as they run: the same code and data, read
// again from the file the system keeps in its cache.
namespace qorsim {

// Unmaps the pages of the program's segments that are never written (its code and constant
// data, not the data it changes, which keep their pages). Safe at any moment: a page is
// mapped again from the program's file when next touched.
void LetCodePagesGo();

}  // namespace qorsim
