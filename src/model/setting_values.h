#pragma once
// Values read from the settings files (pelmo.cfg, printer.cfg, LegendPresets.cfg, a project's
// .ini file, QORSIM.INI as the calculation dialog reads it). A value the program cannot hold
// (beyond its type, or outside the range the setting takes) is told once, naming the file and
// the key, and the default is used in its place: nothing a settings file holds ends a reading
// or the program.
#include <cfloat>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pelmo {

struct SettingKey {
    std::string file;     // the file's name as the message shows it ("pelmo.cfg", "TOWN.ini")
    std::string section;  // "" for none
    std::string key;
    int32_t line = 0;  // the key's line in the file (from 1), named in the message; 0: none
};

// The one reading of a "True / False / number" setting: "True" or "False" in any case, or a
// number as stored numbers are read (a point, or the regional form), true unless it is 0;
// blanks around it do not count. Nothing for anything else: an empty text, a word, "nan",
// "inf", a number beyond a Double. Each reader says what nothing means for its setting.
std::optional<bool> ReadTruth(std::string_view text);

// True for a text that reads as a number as stored numbers are read: with a point ("1.5",
// "-2E3"), or in the regional form.
bool IsSettingNumber(std::string_view text);

// Tells, once per file, section, key and text, that the text cannot be used: what is
// expected (a number from low to high) and the default taken instead (def; "" for a field
// left empty).
void TellUnusableSetting(const SettingKey& where, std::string_view text, std::string_view expected,
                         std::string_view def);
// The text of that message.
std::string UnusableSettingText(const SettingKey& where, std::string_view text, std::string_view expected,
                                std::string_view def);
// Forgets what has been told, so that it is told again (a test, a new start).
void ForgetToldSettings();
// True the first time the text is given (as TellUnusableSetting tells each setting once):
// a reader tells a message whose text it gives here only when true. ForgetToldSettings
// forgets them too.
bool FirstTimeTold(const std::string& text);
// How many times a value was found that cannot be used, told or not (a reader compares the
// count before and after it reads a file: the file was not read whole when it grew).
int64_t UnusableSettingCount();

// True when the text is a number within low .. high (whole: rounded half to even first),
// its value then in *value; else (a text that is no number too) told (def: what is taken
// instead, "" for an empty field) and false.
bool SettingHolds(const SettingKey& where, std::string_view text, double low, double high, bool whole,
                  std::string_view def, double* value = nullptr);
// The number a setting's text holds, read as stored numbers are (a point, or the regional
// form; the whole text), when it lies within low .. high (the range its field can hold); else
// (a text that is no number too: "nan", "0x1A", "0NNNNN") def, told. An empty text gives def
// without a word.
double SettingNumber(const SettingKey& where, std::string_view text, double def, double low, double high);
// The same as a Single (within the range of a Single unless a narrower one is given).
float SettingSingle(const SettingKey& where, std::string_view text, float def, float low = -FLT_MAX,
                    float high = FLT_MAX);
// The same rounded to a whole number (halves to the even one), within low .. high.
int32_t SettingWhole(const SettingKey& where, std::string_view text, int32_t def, int32_t low = INT32_MIN,
                     int32_t high = INT32_MAX);

}  // namespace pelmo
