#pragma once
// Every way a text reaches a text box but a typed key goes one way, for every box of the
// program, made before or after: Ctrl+V and Shift+Insert, the context menu's Paste, X11's
// middle button (the selection) and a drop from this or another program. It is checked as a
// typed text is and then put in at the cursor, or refused with a message saying why while the
// box keeps its text. One filter on the application does it for the one-line boxes
// (QLineEdit: also a grid's cell editor and an editable combo box's box) and the multi-line
// boxes (QPlainTextEdit, QTextEdit).
//
// The clipboard is read through QClipboard::text: Qt's own paste of the multi-line boxes
// reads the clipboard's MIME data, which in Qt 6.4 on X11 ends the program when no program
// owns the clipboard. A drop gives its plain text only. The context menus lose Qt's item
// that inserts Unicode control characters, which no file of the program can hold.
#include <QString>
#include <functional>
#include <string>

class QWidget;

namespace pelmo {

// Installs the filter on the running application (once; later calls do nothing).
void InstallTextBoxPaste();

// What an arriving text is checked with before it is taken: "" takes it, else the reason,
// which is told in a message box while the box keeps its text. `pasted` has its line ends as
// LF; a one-line box's without the line ends that end it (a copied cell or line brings its
// line end along). TextAfterPaste gives the box's text as the paste would leave it.
using TextPasteCheck = std::function<std::string(QWidget* box, const QString& pasted)>;
// The check of every box. Unset: every text is taken.
void SetTextPasteCheck(TextPasteCheck check);
// A check of one box's texts, after the one of every box.
void SetBoxPasteCheck(QWidget* box, TextPasteCheck check);
// A box whose arriving texts something else may take first: `take` gets the text as the
// checks would and returns true when it has dealt with it (a grid's cell editor hands a block
// of cells to its grid); false lets it go on into the box, checked.
void SetBoxPasteTaker(QWidget* box, std::function<bool(const QString& pasted)> take);

// The name a box's messages give it (a grid's cell editor: its cell); empty when it has none.
void SetBoxCaption(QWidget* box, const QString& caption);
QString BoxCaptionOf(const QWidget* box);

// The box's whole text as `pasted` would leave it: at the cursor, over the selection.
QString TextAfterPaste(QWidget* box, const QString& pasted);

// Where the system keeps no selection (off screen, or a platform without one), what the middle
// button pastes comes from `source`; unset, the middle button pastes only the system's selection.
void SetSelectionSource(std::function<QString()> source);

// A paste as the filter makes it: the clipboard's text (or the selection's, for the middle
// button) into the box. Nothing for a box that is read-only or disabled, or an empty
// clipboard. False when nothing was put in.
bool PasteIntoTextBox(QWidget* box, bool selection = false);
// Any arriving text, as a paste of it: checked, then put in at the box's cursor or refused
// with the reason told. False when nothing was put in.
bool TakeArrivingText(QWidget* box, QString text);

}  // namespace pelmo
