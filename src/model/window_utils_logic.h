#pragma once
// The window-free half of the window and form utilities: the key filters of text boxes
// that take numbers or file names, the validation of a numeric text box, the placement of
// windows (centring, the main window's stored position and state) and the monitor list.
// The Qt half (model/qt/window_utils.h) applies them to real widgets.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelmo {

// ---------------------------------------------------------------------------------------
// Text boxes

inline constexpr int32_t kTextBoxWhite = 0xFFFFFF;  // red, green and blue 255
inline constexpr int32_t kTextBoxRed = 0x0000FF;    // red 255 (red in the low byte)

// What the key filters see of a text box: its text, the selection and the background.
struct TextBoxState {
    std::string text;
    int32_t selStart = 0;
    int32_t selLength = 0;
    int32_t backColor = kTextBoxWhite;
};

// The general key filter. keyAscii is the typed character's code; setting it to 0 swallows
// the key. Returns 0 when the key is kept, 1 or 2 when it was refused (with a beep). Codes 3
// (copy) and 22 (paste) pass unchecked; Enter (13) is swallowed without a beep. A typed "."
// or "," stays as typed for the reader to read ("1,5") or refuse as grouping that may mean a
// thousand times more ("1,250"), in every locale; so do a second mark, a plus and, in a box
// that takes a decimal mark, the locale's grouping symbol (a blank where it groups with a
// no-break space): the reader takes or refuses the whole text, and no number is made of part
// of the keys. Numeric mode deletes a selection, and makes "-" toggle the sign of the text
// (the "-" itself is then refused). A box that takes a decimal symbol takes the exponent too (allowExponent gives
// it to a box of whole numbers): "E" or "e", and "-" or "+" typed just after it as
// themselves, so that what the typed-number reader reads can be typed ("1E-40"). File-name
// mode refuses the characters that a file name cannot hold.
int32_t FilterNumericKey(TextBoxState& box, int16_t& keyAscii, bool allowDecimal, bool allowNegative,
                         bool allowExponent, bool fileNameMode);
// Single-key filters: a refused key is set to 0 with a beep; backspace and Enter always pass.
// The characters the typed-number reader reads: digits, "-" and "+", "E" and "e", "." or ","
// as typed, and the locale's grouping (refused by the reader, with the whole text).
void FilterDecimalKey(int16_t& keyAscii);
void FilterDigitKey(int16_t& keyAscii);     // digits
void FilterFileNameKey(int16_t& keyAscii);  // all but the characters a file name cannot hold
// The characters a file name cannot hold: a blank and " ' < > / \ + = | * , ; : .
bool IsFileNameForbidden(int16_t key);
// The characters of the text that a file-name box's key filter refuses, each once and quoted
// (\";\" \" \"), and the first control character, named ("a tab"), which no key types;
// "" when there are none.
std::string FileNameForbiddenChars(std::string_view text);
// Why a text pasted into a number box whose key filter takes a decimal mark (allowDecimal) and
// a minus (allowNegative) or not cannot go in: no number as every window reads one, a
// negative number, a number that is not whole; "" when it can (blanks alone too).
std::string NumberPasteRefusal(std::string_view text, bool allowDecimal, bool allowNegative);

// The string-table id a control's Tag names: the Tag as a whole number when its leading
// number is above 0; 0 when it names none (empty, 0, negative, or not wholly a number such
// as "12x").
int32_t CaptionIdOfTag(const std::string& tag);

// ---------------------------------------------------------------------------------------
// Placement (positions and sizes in twips)

// A display: position and size of its display mode in pixels; found when one was stored.
struct MonitorRecord {
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool found = false;
};
// The primary display and the first other display, filled by EnumMonitors.
extern MonitorRecord PrimaryMonitor;
extern MonitorRecord SecondaryMonitor;

// Where CenterForm puts a window over the main window: centred, but at 100 when it would
// pass the screen's right (bottom) edge or lie left of (above) 100.
void CenterFormPosition(double mainLeft, double mainTop, double mainWidth, double mainHeight, double width,
                        double height, double screenWidth, double screenHeight, double& left, double& top);
// Where CenterFormOnMonitor puts a window: centred on the monitor that holds the centre of
// the main window's stored position (the primary one when that is not known).
void CenterOnMonitorPosition(const std::vector<std::string>& storedPosition, double twipsPerPixel,
                             double width, double height, double& left, double& top);

// The texts of "AppWindowPosition" in section "StartUp" of pelmo.cfg, split at every ",";
// none when the value is empty.
std::vector<std::string> ReadAppWindowPosition();
// "AppWindowsState": 0 normal, 2 maximised (1 is read as normal); 2 when missing; nothing
// when the stored text is not a whole number.
std::optional<int32_t> ReadAppWindowState();

struct WindowPlacement {
    double left = 0;
    double top = 0;
    double height = 0;
    double width = 0;
};
// The stored position when it has exactly four entries, each as a whole number; nothing
// when it has another number of entries, or when an entry is no whole number of a Long
// (told once, naming pelmo.cfg and the key: the window keeps its own placement).
std::optional<WindowPlacement> ParseAppWindowPosition(const std::vector<std::string>& entries);
// The free area of a screen (without the panels the desktop keeps), in pixels.
struct ScreenArea {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
};
// The main window's place and size (pixels) brought onto the screen it lies most on (the
// first one, the primary, when it lies on none). A size larger than that screen's free area
// becomes the area's, as a window on a smaller screen than the one it was left on. A window
// that would stand where it cannot be reached (its top edge off the area, or less than a
// title bar's width of it on the area) or has no size is moved as little as puts it wholly on
// the area (a size below one pixel becoming the area's), and that screen is returned, for the
// place to be told; otherwise nullptr.
const ScreenArea* FitOntoScreens(WindowPlacement& pixels, const std::vector<ScreenArea>& screens);
// What the main window's placement was told with when FitOntoScreens moved it: the free
// area (pixels) in twips of the key's order, and the placement taken, as pelmo.cfg holds it.
void TellWindowBroughtOntoScreen(const std::vector<std::string>& entries, const ScreenArea& area,
                                 const WindowPlacement& taken, double twipsX, double twipsY);

// Writes the state and the position (left, top, height, width, as whole numbers); a
// minimised window (state 1) writes nothing.
void WriteAppWindowPlacement(int32_t state, const WindowPlacement& placement);

}  // namespace pelmo
