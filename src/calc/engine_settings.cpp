// QORSIM.INI: its text made from the dialog's fields and written, and its lines read back
// into them, section by section.
#include "calc/engine_settings.h"

#include <cfloat>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "calc/results_file.h"
#include "files/engine_ini_lines.h"
#include "files/file_paths.h"
#include "files/kept_comments.h"
#include "files/section_io.h"
#include "files/section_text.h"
#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/run_limits.h"
#include "model/setting_values.h"
#include "platform/fs.h"
#include "platform/text1252.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"
#include "shell/shell_state.h"

namespace pelmo {

int32_t HydraulicMode = 0;

TimeUnitNames CurrentTimeUnitNames() {
    if (TimeUnitHour.empty()) SetTimeUnitNames();
    return {TimeUnitHour, TimeUnitMinute, TimeUnitSecond, TimeUnitDay};
}

int32_t UnitSeconds(const std::string& comboText, const TimeUnitNames& names) {
    const std::string text = LCase(comboText);
    if (text == LCase(names.day)) return 86400;
    if (text == LCase(names.hour)) return 3600;
    if (text == LCase(names.minute)) return 60;
    if (text == LCase(names.second)) return 1;
    return 0;
}

std::string EngineUnitWord(const std::string& comboText, const TimeUnitNames& names) {
    switch (UnitSeconds(comboText, names)) {
        case 1:
            return "SEC";
        case 60:
            return "MIN";
        case 3600:
            return "HOURS";
        case 86400:
            return "DAY";
        default:
            return "";
    }
}

std::string UnitNameOfWord(const std::string& word, const TimeUnitNames& names) {
    // The engine's reckoning of the word (SECONDS is seconds to it too).
    switch (EngineIniUnitSeconds(word)) {
        case 1:
            return names.second;
        case 60:
            return names.minute;
        case 86400:
            return names.day;
        default:
            return names.hour;
    }
}

std::string EngineNumberText(const std::string& fieldText) {
    double value = 0;
    if (!ReadTypedNumber(fieldText, value)) throw std::invalid_argument("Type mismatch");
    return ShortNumberText(value);
}

namespace {
// A field written as typed when it is plain digits, else in the file's form of its number
// (a decimal comma would split the word in two).
std::string PlainNumberText(const std::string& fieldText) {
    if (!fieldText.empty() && fieldText.find_first_not_of("0123456789") == std::string::npos)
        return fieldText;
    const std::string text = EngineNumberText(fieldText);
    return text.substr(text.find_first_not_of(' '));
}
}  // namespace

namespace {

// The unit word of a line; the start and stop lines keep a text that names no unit (in
// lower case), every other line falls back to the hour.
std::string LineUnit(const std::string& comboText, const TimeUnitNames& names, bool startStop) {
    std::string word = EngineUnitWord(comboText, names);
    if (!word.empty()) return word;
    return startStop ? LCase(comboText) : "HOURS";
}

}  // namespace

void BuildEngineIniText(const EngineIniFields& f, const TimeUnitNames& names, std::string& text) {
    text.clear();
    const bool none = f.option == kOptionNone;
    AppendLine(text, Str(1793));
    if (!none) {
        const bool single = f.option == kOptionTime;
        const std::string& start = single ? f.Tijdstip : f.HStart;
        const std::string& stop = single ? f.Tijdstip : f.HFinish;
        const std::string& unit = single ? f.combo[2] : f.combo[1];
        AppendLine(text, "[GENERAL]");
        AppendLine(text, "START   " + EngineNumberText(start) + " " + LineUnit(unit, names, true));
        AppendLine(text, "STOP    " + EngineNumberText(stop) + " " + LineUnit(unit, names, true));
        AppendLine(text, "YEAR    " + PlainNumberText(f.HYear));
        AppendLine(text, "TIMESTEP " + EngineNumberText(f.HHStep) + " " + LineUnit(f.combo[3], names, false));
        AppendLine(text, "TRIALS " + EngineNumberText(f.MaxIt));
        AppendLine(text, "ACCURACY " + EngineNumberText(f.Qacc) + "   " + EngineNumberText(f.Hacc));
    }
    AppendLine(text, "");
    AppendLine(text, "[SOLUTION]");
    if (none) {
        if (!f.HOutput.empty()) {
            AppendLine(text, ";No hydraulic calculation");
            AppendLine(text, "HYDRAULICS USE   " + UCase(f.HOutput) + ".HBI");
        }
    } else {
        AppendLine(text, "HYDRAULICS SAVE   " + UCase(f.HOutput) + ".HBI");
    }
    AppendLine(text, "");
    AppendLine(text, "[REPORT]");
    AppendLine(text, f.statusInfo == 0 ? "STATUS NO" : f.statusInfo == 1 ? "STATUS YES" : "STATUS FULL");
    AppendLine(text, "BFILE      " + f.Boutput + ".OUT");
    AppendLine(text, "PAGESIZE   " + PlainNumberText(f.PagSize));
    AppendLine(text,
               "REPORT START    " + EngineNumberText(f.RStart) + " " + LineUnit(f.combo[4], names, false));
    AppendLine(text,
               "REPORT TIMESTEP " + EngineNumberText(f.RStep) + " " + LineUnit(f.combo[5], names, false));
    AppendLine(text, "");
    AppendLine(text, "[QTIMES]");
    if (!f.TimeStp.empty())
        AppendLine(text, "QUALITY TIMESTEP   " + EngineNumberText(f.TimeStp) + " " +
                             LineUnit(f.combo[6], names, false));
    if (!f.MinRtime.empty())
        AppendLine(text, "MINIMUM TRAVELTIME " + EngineNumberText(f.MinRtime) + " " +
                             LineUnit(f.combo[7], names, false));
    if (!f.MaxSeg.empty()) AppendLine(text, "SEGMENTS   " + EngineNumberText(f.MaxSeg));
}

void BuildEngineIniTextOver(const std::string& previous, const EngineIniFields& fields,
                            const TimeUnitNames& names, std::string& text) {
    BuildEngineIniText(fields, names, text);
    if (previous.empty()) return;
    // The writer's comments differ by the kind of calculation and the language.
    std::vector<std::string> own;
    for (const int32_t option : {kOptionFrom, kOptionTime, kOptionNone}) {
        EngineIniFields f = fields;
        f.option = option;
        for (std::string& t : TextsInEveryLanguage([&](std::string& made) {
                 BuildEngineIniText(f, names, made);
                 return true;
             }))
            own.push_back(std::move(t));
    }
    text = WithKeptComments(CommentLinesKept(std::string_view(previous), own), text);
}

namespace {

namespace fs = std::filesystem;

// A file the run would replace that its owner took the write permission of: said in the
// question, so that Yes replaces it knowingly.
std::string ProtectedNote(const std::string& path) {
    std::error_code ec;
    const fs::perms perms = fs::status(OsPath(path), ec).permissions();
    if (ec || (perms & fs::perms::owner_write) != fs::perms::none) return "";
    return " " + StrFilled(2280, {BareFileName(path)});
}

// The project file of another project whose results the file holds: the one its header
// names, or else one named as the file in its folder; "" when they are this project's.
std::string OtherProjectOf(const std::string& path) {
    const std::string own = BareFileName(AppObject().Files().PROfile);
    std::string pro = ResultsProjectFile(path);
    if (pro.empty()) {
        const std::string named = StripPath(BareFileName(path), true) + ".PRO";
        if (const std::string found = FindFileNoCase(AppObject().Files().Path(), named); !found.empty())
            pro = BareFileName(found);
    }
    return pro.empty() || EqualsNoCase(pro, own) ? std::string() : pro;
}

// Asks before the run replaces a file of before: the results file, and the hydraulics file
// where the run calculates hydraulics, whichever of them is there. 0: nothing to replace, 6:
// Yes, 7: No.
int32_t AskToReplaceRunFiles(const std::string& mode, const EngineIniFields& fields) {
    clsFiles& files = AppObject().Files();
    const std::string folder = files.Path();
    std::string message;
    bool guarded = false;  // a file the question names is write-protected
    auto name = [&](const std::string& shown, bool results) {
        const std::string path = FindFileNoCase(folder, BareFileName(shown));
        if (path.empty()) return;
        const std::string note = ProtectedNote(path);
        guarded = guarded || !note.empty();
        message += Str(1791) + " " + shown + " " + Str(1012) + note + "\n";
        if (const std::string other = results ? OtherProjectOf(path) : std::string(); !other.empty())
            message += StrFilled(2802, {BareFileName(path), other}) + "\n";
    };
    if (UCase(mode) == "NORM") {
        if (fields.option != kOptionNone) name(fields.HOutput + ".HBI", false);
        files.OUTfile = fields.Boutput + ".OUT";
    }
    name(files.OUTfile, true);
    if (message.empty()) return 0;
    Ui().SetMousePointer(vbArrow);
    // The run keeps no copy of what it replaces: said before Yes.
    message += Str(2803) + "\n\n" + Str(1676);
    // With a write-protected file among them, No is the answer Enter gives.
    const bool no =
        MsgBox(message, vbYesNo | vbExclamation | (guarded ? vbDefaultButton2 : 0), DisplayName()) == vbNo;
    // Yes: the files stay until the run that replaces them has succeeded (RunCalculation).
    return no ? 7 : 6;
}

}  // namespace

int32_t WriteEngineIni(const std::string& fileName, const std::string& mode, const EngineIniFields& fields,
                       bool* writeFailed) {
    if (writeFailed) *writeFailed = false;
    const std::string folder = AppObject().Files().Path();
    const int32_t result = AskToReplaceRunFiles(mode, fields);
    if (result == 7) return 7;
    Ui().SetMousePointer(vbHourglass);
    std::string text;
    int32_t error = 0;
    std::string description;
    // The comment lines the file holds that the writer does not write stay where they stand.
    std::string previous;
    if (const std::string path = FindFileNoCase(folder, fileName); !path.empty())
        ReadFileContents(path, previous);
    try {
        BuildEngineIniTextOver(previous, fields, CurrentTimeUnitNames(), text);
    } catch (const std::exception& e) {
        error = ErrorNumberOf(e);
        description = e.what();
    }
    // The lines before a failing field stay in the file, as a partly written file would.
    if (!WriteSectionFileDirect(folder, fileName, "Qorsim.ini", text)) {
        if (writeFailed) *writeFailed = true;
        return result;
    }
    Ui().SetMousePointer(vbDefault);
    if (error != 0) {
        ShowErrorMessage(error, vbExclamation, DisplayName(), description);
        if (writeFailed) *writeFailed = true;
    }
    return result;
}

namespace {

// One read of QORSIM.INI's lines into the dialog's fields, each line judged as the engine
// judges it (files/engine_ini_lines.h): the lines it refuses are told in one message, naming
// each line and why, and leave their fields as they were. A value the dialog's field cannot
// hold though the engine takes it (a whole number beyond an Integer) is told once, and the
// field keeps what it showed: the dialog shows what its OK will write.
class EngineIniReader {
public:
    EngineIniReader(EngineIniFields& f, const TimeUnitNames& names) : f_(f), names_(names) {}
    // 0, or 1 after lines refused, which have been told.
    int32_t Read(const std::vector<std::string>& lines);

private:
    void Take(std::string& field, const std::string& text, const std::string& key, double low, double high,
              bool whole);
    // By the limits the engine reads the file with (model/run_limits.h): an accuracy a normal
    // Single above 0.
    void Limited(std::string& field, const std::string& text, const std::string& key, RunField limits) {
        const RunLimit& r = RunLimitOf(limits);
        Take(field, text, key, r.lowIncluded ? r.low : FLT_MIN, r.high, r.whole);
    }
    void Time(std::string& field, const EngineIniLine& line, std::string* unitCombo) {
        Take(field, line.words[line.words.size() - (line.unit.empty() ? 1 : 2)], line.key, 0,
             RunLimitOf(RunField::kTime).high, true);
        if (unitCombo && !line.unit.empty()) *unitCombo = UnitNameOfWord(line.unit, names_);
    }
    void Whole(std::string& field, const std::string& text, const std::string& key) {
        Take(field, text, key, INT16_MIN, INT16_MAX, true);
    }
    void Line(const EngineIniLine& line);

    EngineIniFields& f_;
    const TimeUnitNames& names_;
    IniSection section_ = IniSection::kGeneral;
    int32_t lineNumber_ = 0;  // of the line read
};

void EngineIniReader::Take(std::string& field, const std::string& text, const std::string& key, double low,
                           double high, bool whole) {
    static const char* const kSectionNames[] = {"", "General", "Solution", "Report", "Qtimes"};
    const SettingKey where{"QORSIM.INI", kSectionNames[int32_t(section_)], key, lineNumber_};
    // The number in the regional form the field shows, as every file's tokenizer gives it.
    std::string shown = text;
    if (text.find('.') != std::string::npos) {
        VArray<std::string> words;
        int32_t count = 0;
        std::string comment;
        SplitLine(text, words, count, comment, false);
        if (count == 1) shown = words[1];
    }
    if (shown.empty() || SettingHolds(where, shown, low, high, whole, field)) field = shown;
}

int32_t EngineIniReader::Read(const std::vector<std::string>& lines) {
    EngineIniLines judged;
    std::vector<int32_t> refusedNumbers;
    std::vector<std::string> refusedLines, reasons;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const EngineIniLine line = judged.Next(lines[i]);
        if (line.kind == EngineIniLine::Kind::kEnd) break;
        if (!line.refusal.empty()) {
            refusedNumbers.push_back(int32_t(i + 1));
            refusedLines.push_back(lines[i]);
            reasons.push_back(line.refusal);
            continue;
        }
        section_ = line.section;
        lineNumber_ = int32_t(i + 1);
        if (line.kind == EngineIniLine::Kind::kData) Line(line);
    }
    if (refusedNumbers.empty()) return 0;
    SetProgressVisible(false, "");
    Ui().SetMousePointer(vbDefault);
    // Told once, as every setting a file cannot give: the dialog opened again says nothing more.
    const std::string text = RefusedLinesText("QORSIM.INI", refusedNumbers, refusedLines, reasons);
    if (FirstTimeTold(text)) MsgBox(text, vbOKOnly | vbExclamation, DisplayName());
    SetStatusText(Str(1440), 0);
    return 1;
}

void EngineIniReader::Line(const EngineIniLine& line) {
    const std::string& key = line.key;
    const std::vector<std::string>& w = line.words;
    if (key == "START" || key == "STOP") {
        Time(key == "START" ? f_.HStart : f_.HFinish, line, &f_.combo[1]);
    } else if (key == "YEAR") {
        Limited(f_.HYear, w[1], key, RunField::kYear);
    } else if (key == "TIMESTEP") {
        Time(f_.HHStep, line, &f_.combo[3]);
    } else if (key == "TRIALS") {
        Limited(f_.MaxIt, w[1], key, RunField::kTrials);
    } else if (key == "ACCURACY") {
        Limited(f_.Qacc, w[1], key, RunField::kAccuracy);
        if (w.size() > 2) Limited(f_.Hacc, w[2], key, RunField::kAccuracy);
    } else if (key == "STATUS") {
        f_.statusInfo = line.name == "NO" ? 0 : line.name == "YES" ? 1 : 2;
    } else if (key == "PAGESIZE") {
        Whole(f_.PagSize, w[1], key);
    } else if (key == "REPORT START") {
        Time(f_.RStart, line, &f_.combo[4]);
    } else if (key == "REPORT TIMESTEP") {
        Time(f_.RStep, line, &f_.combo[5]);
    } else if (key == "QUALITY TIMESTEP") {
        Time(f_.TimeStp, line, &f_.combo[6]);
    } else if (key == "MINIMUM TRAVELTIME") {
        Time(f_.MinRtime, line, &f_.combo[7]);
    } else if (key == "SEGMENTS") {
        Limited(f_.MaxSeg, w[1], key, RunField::kSegments);
    }
    // The hydraulics and results files' names: the dialog takes them from the project.
}

}  // namespace

int32_t ReadEngineIni(const std::string& contents, EngineIniFields& f, const TimeUnitNames& names) {
    Ui().SetMousePointer(vbHourglass);
    SetStatusText(Str(1860), 0);
    const std::vector<std::string> lines = SplitTextLines(contents);
    EngineIniReader reader(f, names);
    if (reader.Read(lines) != 0) return 1;
    SetProgressVisible(false, "");
    Ui().SetMousePointer(vbDefault);
    SetStatusText(Str(1440), 0);
    return 0;
}

int32_t ReadEngineIniFile(EngineIniFields& fields) {
    const std::string path = FindFileNoCase(AppObject().Files().Path(), "qorsim.ini");
    if (path.empty()) return 0;
    std::string contents;
    if (!ReadFileContents(path, contents)) {
        // The file and why, as every file that cannot be read is told.
        MsgBox(Str(kReasonUnreadable) + " QORSIM.INI\r\n" + ReadFailureText(path, kErrPathFileAccess),
               vbExclamation, DisplayName());
        return 0;
    }
    return ReadEngineIni(contents, fields, CurrentTimeUnitNames());
}

}  // namespace pelmo
