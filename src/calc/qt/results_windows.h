#pragma once
// The results in the main window: File > Open of a results file, the time bar over its
// steps, the values of each step for the map and the time label.
namespace pelmo {

// Connects the results to the project commands (opening a results file), to clearing the
// model (the time bar goes) and to the time bar's hooks. Called once at start-up, after the
// main window exists; hooks already set by others are kept.
void InstallResultsWindows();

// After every OpenResults: the time bar over the steps of the loaded results with the values of step
// 0 read, or hidden when no results are loaded.
void ShowResultsTimeBar();

}  // namespace pelmo
