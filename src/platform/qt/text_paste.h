#pragma once
// The paste of every multi-line text box (QPlainTextEdit, QTextEdit): Ctrl+V, Shift+Insert,
// the context menu's Paste and the middle button take the clipboard's text through
// QClipboard::text, as the one-line boxes do, and insert it at the cursor. Qt's own paste of
// these boxes reads the clipboard's MIME data, and in Qt 6.4 on X11 that ends the program
// when no program owns the clipboard; the text reader does not.
//
// One filter on the application does it for every such box, made before or after it.
#include <QString>
#include <functional>
#include <string>

class QWidget;

namespace pelmo {

// Installs the filter on the running application (once; later calls do nothing).
void InstallTextBoxPaste();

// What a paste is checked with before it is taken: "" takes it, else the reason, which is
// told in a message box and the box keeps its text. Unset: every paste is taken.
using TextPasteCheck = std::function<std::string(QWidget* box, const QString& pasted)>;
void SetTextPasteCheck(TextPasteCheck check);
// A check of one box's pastes, after the one of every box (the box's lines as it holds them,
// say): `pasted` with its line ends as the box takes them.
void SetBoxPasteCheck(QWidget* box, TextPasteCheck check);

// The paste itself, as the filter makes it: the clipboard's text (or the selection's, for
// the middle button) at the box's cursor, replacing its selection; nothing for a box that
// is read-only or disabled, or an empty clipboard. False when nothing was inserted.
bool PasteIntoTextBox(QWidget* box, bool selection = false);

}  // namespace pelmo
