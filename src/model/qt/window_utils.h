#pragma once
// Window and form utilities on real widgets: centring, the main window's stored placement,
// fading, captions and tool tips from the string table through the controls' tags, enabling
// a container with its controls, and the key filters and validation of text boxes. Their
// window-free logic is in model/window_utils_logic.h.
#include <QLineEdit>
#include <QWidget>

class QMdiSubWindow;
#include <cstdint>
#include <functional>
#include <string>

#include "model/window_utils_logic.h"

namespace pelmo {

// The main window that the placement routines centre over (registered by the main window).
void SetAppMainWindow(QWidget* mainWindow);
QWidget* AppMainWindow();

// A control's Tag, kept as the Qt property "Tag".
void SetTag(QObject* control, const std::string& tag);
std::string Tag(const QObject* control);

// The text of a string-table id as a tooltip: a caption it shares with a menu item or a
// button loses its access key's mark ("&Calculate" tips "Calculate").
QString TipText(int32_t id);

// Positions and sizes of a window in twips (its client area, as placement stores it).
WindowPlacement PlacementOf(const QWidget* window);

void CenterForm(QWidget* form);
void CenterFormOnMonitor(QWidget* form);
// Fills PrimaryMonitor and SecondaryMonitor from the screens.
void EnumMonitors();
// Restores the main window's state and position from pelmo.cfg and shows it; a stored
// position that is not a number is reported and the window is then not shown.
void RestoreAppWindow(QWidget* mainWindow);
void SaveAppWindow(QWidget* mainWindow);
// Fades the window out in 52 steps, letting events run between them; stops after 5 seconds.
void FadeOutForm(QWidget* form);
bool SetFormAlpha(QWidget* form, uint8_t alpha);

// Captions of the window, its buttons, labels, check and option boxes and frames, and tool
// tips of its text boxes and toolbar buttons, from the string table: a Tag holding a number
// above 0 names the text (LanguageOffset is added).
void ApplyResourceCaptions(QWidget* form);

// Brings a window of the main window's area to the front and makes it the active one. While
// a command has the area disabled (File > Open), the window becomes active when the area is
// enabled again; of several asked for meanwhile, the last one asked for.
void ActivateSubWindow(QMdiSubWindow* window);

// The key filters on a line edit: its text and selection as the filters see them.
TextBoxState TextBoxStateOf(const QLineEdit* box);
void ApplyTextBoxState(QLineEdit* box, const TextBoxState& state);
int32_t FilterNumericKey(QLineEdit* box, int16_t& keyAscii, bool allowDecimal, bool allowNegative,
                         bool allowExponent, bool fileNameMode);
// Filters every key typed into the box with FilterNumericKey / one of the single-key filters.
void AttachNumericKeyFilter(QLineEdit* box, bool allowDecimal, bool allowNegative, bool allowExponent,
                            bool fileNameMode);
void AttachKeyFilter(QLineEdit* box, void (*filter)(int16_t& keyAscii));
// Tells in a tip beside the box why a key was refused (typed, then 0 after the filter):
// kWholeNumberKeys, kNumberKeys, kFileNameKeys, kNameKeys or another string id.
void TellRefusedKey(QLineEdit* box, int16_t typed, int16_t after, int32_t textId);
inline constexpr int32_t kWholeNumberKeys = 2991, kNumberKeys = 2992, kFileNameKeys = 2993, kNameKeys = 2994;

// What is typed, pasted and dropped into the box, beyond its key filter. A character without
// a Windows-1252 form (the files hold no other), or a control character, typed or given by an
// input method, is refused with a message naming it. A paste or drop (every way of
// platform/qt/text_paste.h) passes the checks of every box (ArrivingTextRefusal) and is then
// taken only when the box's whole text after it passes `check` ("" when it is taken, else why
// not); otherwise it is refused with a message saying why, and the box keeps its text. The
// key filter sees no paste key, so a box whose filter takes digits alone still takes a paste
// of digits. `caption` names the box in the messages. Install it after the box's key filters.
void GuardTextBox(QLineEdit* box, const std::string& caption,
                  std::function<std::string(const std::string& text)> check = {});
// What every text box refuses of a text pasted or dropped into it (the check of every box,
// platform/qt/text_paste.h), as its keys would refuse it: a control character that no key
// types there (in a one-line box also a line end, told as more than one line), a character
// the files cannot hold (outside Windows-1252), a character a file-name box's key filter
// refuses, and a one-line box's text beyond its length. Each refusal names the box: by the
// caption its guard was given, else by its label, else by its window. "" takes the text.
std::string ArrivingTextRefusal(QWidget* box, const QString& pasted);
// Every text box (a grid's cell editor and an editable combo box's too): a character typed or
// given by an input method that has no Windows-1252 form is refused, told naming the box once
// the key has been handled; a character beyond the box's length is told in a tip beside it.
// Installed once on the running application.
void InstallTypedTextGuard();
// A multi-line box of at most `lines` lines of `width` characters (as the file that keeps its
// text holds them): a key past them is refused, told in a tip naming the box.
void SetBoxLineLimits(QWidget* box, int32_t lines, int32_t width);
// Whether the box has a key filter of AttachKeyFilter or AttachNumericKeyFilter, and whether
// it has the paste guard: a census finds a box with the one and not the other.
bool HasKeyFilter(const QWidget* box);
bool HasPasteGuard(const QWidget* box);

}  // namespace pelmo
