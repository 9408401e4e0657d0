#pragma once
// No text box of the program starts a drag of its text. A drag's own event loop (QDrag::exec)
// is where the window system's drag code may end the program, and no box needs its text
// dragged out by the mouse: copy and paste carry text. One filter on the application does it
// for every box, made before or after it: a press inside a multi-line box's selection
// (QTextEdit, QPlainTextEdit) places the cursor there before the box sees the press, so that
// the press, its moves and the box's auto-scroll make a selection and never a drag; a one-line
// box (QLineEdit, also in grids, combo boxes and spin boxes) has its dragging switched off
// before it takes a press.
namespace pelmo {

// Installs the filter on the running application (once; later calls do nothing).
void InstallTextDragGuard();

}  // namespace pelmo
