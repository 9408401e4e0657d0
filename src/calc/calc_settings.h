#pragma once
// The window-free half of the calculation settings dialog: its calculation-kind rule, the
// checks of its OK and the storing that follows them.
#include <cstdint>
#include <string>

#include "calc/engine_settings.h"
#include "shell/run_files.h"

namespace pelmo {

// A field's caption in the messages: its label (string id) without the access key's mark.
std::string SettingsFieldCaption(int32_t id);
// Where a field of the dialog is, as a refusal names it: its tab and its label ("Report,
// Starting time report"; a unit list "... unit").
std::string SettingsPlace(const std::string& field);

// The option the fields call for: None when start and end are both empty, From when their
// whole-number values differ, else Time (Tijdstip then takes the start, RStart the single
// time and Combo2 the unit of Combo1).
int32_t CalculationKindOf(EngineIniFields& fields);

// The settings a project starts from when its folder holds no engine settings file (it was
// never calculated): a day from hour 0 at a step of an hour, reported every hour from its
// start, so that OK runs the network as it stands.
void FirstRunSettings(EngineIniFields& fields, const TimeUnitNames& names);

// The field that gets the focus after a refused OK, and whether the Report tab is selected.
struct SettingsRefusal {
    // 0: every check passed; else the number of the failed check (1 .. 9; checked first, 10
    // for a time that is no whole number from 0 to 32767 of its unit, 11 for a year, number of
    // trials, accuracy or number of segments beyond the limits the engine reads them with,
    // 12 for a step of 0 over a period: model/run_limits.h; 13 for a results file, or a
    // results and a hydraulics file together, larger than the free space of the project
    // folder's disk, told with the figures; 14 for a year in which a junction's demand goes
    // beyond what a node can ask: calc/demand_bound.h; 15 for a results file of more than a
    // gigabyte that the user chose not to make)
    int32_t check = 0;
    std::string field;  // "RStart", "HOutput", "Combo4", "PagSize" ...
    bool reportTab = false;
};
// The checks of OK in their order; the first that fails shows its message. Every number is
// read as a number from a user is (ReadTypedNumber). Checks 2 and 3 may change RStart,
// TimeStp and Combo6.
SettingsRefusal CheckCalculationSettings(EngineIniFields& fields, const TimeUnitNames& names, bool wqiLoaded);

enum class SettingsOutcome {
    kRun,        // everything stored: the run may start
    kCancelled,  // closed without a run (declined overwrite, failed storing)
    kStayOpen,   // a name test failed: the dialog stays open on the Report tab
};
// The storing of OK after the checks: HydraulicMode, the name tests, the project settings,
// the periodic expansion and P96TMP.PRO, the file names, QORSIM.INI and EnginePageSize.
// Sets DialogCancelled. focusField receives the name field of a failed name test.
SettingsOutcome StoreCalculationSettings(const EngineIniFields& fields, const TimeUnitNames& names,
                                         std::string* focusField = nullptr);

}  // namespace pelmo
