#pragma once
// File > Print, Edit > Copy and File > Print Setup: the first two press the active child
// window's own hidden "PrintButton" or "ClipButton" (a window without one is passed over);
// the last shows the printer dialog in its set-up form for the current printer.
#include <string>

class QObject;
class QWidget;

namespace pelmo {

// The print options of the current printer (PrinterSettings), made when there are none and
// kept while `owner` lives; printer.cfg takes them when it goes. The header text shows
// `timeLabel` while results are loaded. What map, table and graph printing start from.
void EnsurePrinterSettings(QObject* owner, const std::string& timeLabel);

void PrintActiveForm(QWidget* window);
void CopyActiveForm(QWidget* window);
void PrinterSetupCommand();
// The main window's active child window; nullptr when none.
QWidget* ActiveChildWindow();

}  // namespace pelmo
