#pragma once
// File > Print, Edit > Copy and File > Print Setup: the first two press the active child
// window's own hidden "PrintButton" or "ClipButton" (a window without one is passed over);
// the last shows the printer dialog in its set-up form for the current printer.
class QWidget;

namespace pelmo {

void PrintActiveForm(QWidget* window);
void CopyActiveForm(QWidget* window);
void PrinterSetupCommand();
// The main window's active child window; nullptr when none.
QWidget* ActiveChildWindow();

}  // namespace pelmo
