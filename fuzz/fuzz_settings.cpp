// The settings files the workbench reads at its start and at a project's open: pelmo.cfg, the
// project's .ini, LegendPresets.cfg, printer.cfg and QORSIM.INI as the calculation dialog
// reads it (the five joined by zero bytes). Nothing read throws; every message the reading
// shows names the file it is about; and what the calculation dialog's OK takes of the
// QORSIM.INI it read is a file the engine reads.
#include <array>
#include <string>
#include <vector>

#include "calc/calc_settings.h"
#include "calc/engine_settings.h"
#include "calc/reliability_demand.h"
#include "engine/settings.h"
#include "files/file_paths.h"
#include "files/project_settings.h"
#include "fuzz_support.h"
#include "map/legend_logic.h"
#include "map/map_state.h"
#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/local_cfg.h"
#include "model/model_state.h"
#include "model/setting_values.h"
#include "model/window_utils_logic.h"
#include "platform/fs.h"
#include "platform/regional.h"
#include "platform/text1252.h"
#include "shell/project_commands.h"
#include "shell/project_printer.h"
#include "shell/shell_state.h"
#include "shell/toolbars.h"
#include "tables/result_tables.h"

using namespace pelmo;

namespace {

constexpr const char* kFiles[] = {"pelmo.cfg", "F.ini", "LegendPresets.cfg", "printer.cfg", "QORSIM.INI"};

void WriteSettingsFile(const std::string& name, const std::string& bytes) {
    ReplaceFileContents(JoinPath(GetLocalAppDir(), name), bytes);
}

// Runs one reader: an exception is a finding; so is a message that names none of the files.
template <class Read>
void Reading(const char* what, Read read) {
    const size_t before = fuzz::MessagesShown();
    try {
        read();
    } catch (const std::exception& e) {
        fuzz::Fail(std::string(what) + " threw", e.what());
    } catch (...) {
        fuzz::Fail(std::string(what) + " threw");
    }
    const std::vector<std::string> shown = fuzz::MessageTexts();
    for (size_t i = before; i < shown.size(); ++i) {
        bool named = false;
        for (const char* file : kFiles)
            named = named || UCase(shown[i]).find(UCase(file)) != std::string::npos;
        if (!named) fuzz::Fail(std::string(what) + " told of a value without naming its file", shown[i]);
    }
}

// The calculation dialog's fields as it opens them (Form_Load), before QORSIM.INI is read.
EngineIniFields DialogFields(const TimeUnitNames& names) {
    EngineIniFields f;
    const clsSettings& s = AppObject().Settings();
    f.option = kOptionNone;
    f.HOutput = f.Boutput = "F";
    f.HHStep = "1";
    f.MaxIt = RegionalNumberText(s.NumIter);
    f.Qacc = RegionalNumberText(s.Qacc, 7);
    f.Hacc = RegionalNumberText(s.Hacc, 7);
    f.PagSize = std::to_string(EnginePageSize > 0 ? EnginePageSize : 55);
    f.statusInfo = s.StatusInfo;
    f.HYear = "2026";
    f.MaxSeg = "100";
    f.RStart = "0";
    f.RStep = "1";
    for (int i = 1; i <= 7; ++i) f.combo[size_t(i)] = names.hour;
    return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::NewProject();
    const std::vector<std::string> parts = fuzz::Parts(data, size, 5);
    WriteSettingsFile("pelmo.cfg", parts[0]);
    fuzz::WriteProjectFile("F.ini", parts[1]);
    WriteSettingsFile("LegendPresets.cfg", parts[2]);
    WriteSettingsFile("printer.cfg", parts[3]);
    fuzz::WriteProjectFile("QORSIM.INI", parts[4]);
    ForgetToldSettings();
    const bool comma = !parts[4].empty() && (static_cast<unsigned char>(parts[4].back()) & 1);
    SetRegional(comma ? RegionalSymbols{",", ".", ",", "."} : RegionalSymbols{".", ",", ".", ","});
    // (the input's last byte chooses the decimal symbol and whether water quality is loaded)

    // At the start.
    Reading("pelmo.cfg's defaults", [] { LoadConfigDefaults(); });
    Reading("pelmo.cfg's map settings", [] { ReadMapSettings(); });
    Reading("pelmo.cfg's general settings", [] { LoadProjectCommandSettings(); });
    Reading("pelmo.cfg's toolbars", [] { ReadToolbarSettings(); });
    Reading("pelmo.cfg's table columns", [] { ReadTableColumnMasks(); });
    Reading("pelmo.cfg's window", [] {
        ReadAppWindowState();
        const std::vector<std::string> position = ReadAppWindowPosition();
        ParseAppWindowPosition(position);
        double left = 0, top = 0;
        CenterOnMonitorPosition(position, 15, 3000, 1500, left, top);
    });
    Reading("pelmo.cfg's conversion factor", [] { LoadConversionFactor(); });
    Reading("LegendPresets.cfg", [] {
        for (int32_t kind : {1, 2}) {
            int32_t index = 0;
            LoadPresetNames(kind, index);
            for (int32_t n = 0; n <= 10; ++n) LoadPreset(kind, n);
        }
    });
    Reading("printer.cfg", [] {
        CPrinter printer;
        printer.LoadPrinterSettings(PrinterFacts{});
        PrinterFacts installed;
        installed.installed = true;
        installed.deviceName = "PDF file";
        printer.LoadPrinterSettings(installed);
    });

    // At a project's open.
    clsFiles& files = AppObject().Files();
    files.PROfile = "F.PRO";
    AppObject().Status = 1;
    Reading("the project's settings", [] {
        ProjectViewSettings view;
        LoadProjectFileSettings(view);
    });

    // QORSIM.INI as the calculation dialog reads it, and its OK.
    const TimeUnitNames names = CurrentTimeUnitNames();
    EngineIniFields fields = DialogFields(names);
    Reading("QORSIM.INI", [&] { ReadEngineIniFile(fields); });
    CalculationKindOf(fields);
    fuzz::ClearMessages();
    SettingsRefusal refusal;
    try {
        refusal = CheckCalculationSettings(fields, names, comma);
    } catch (const std::exception& e) {
        fuzz::Fail("the calculation dialog's OK threw", e.what());
    }
    if (refusal.check != 0) return 0;
    std::string text;
    try {
        BuildEngineIniText(fields, names, text);
    } catch (const std::exception& e) {
        fuzz::Fail("the calculation dialog's OK took fields it cannot write", e.what());
    }
    qorsim::EngineSettings settings;
    std::string why;
    if (!qorsim::ReadEngineSettings(text, &settings, &why))
        fuzz::Fail("the engine refuses what the calculation dialog's OK took", why + "\n" + text);
    return 0;
}
