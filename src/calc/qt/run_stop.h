#pragma once
// The windows while the engine runs: they repaint and take no input, but Escape, anywhere,
// and the Stop button in the status bar stop the calculation (StopCalculation); a message box
// shown meanwhile is answered as usual. File > Exit and the main window's close ask whether
// to stop the calculation and exit.
namespace pelmo {

// Fills the calculation's hooks letWindowsPaint and showStop (called once at start-up).
void InstallRunStop();

}  // namespace pelmo
