#pragma once
// From the workbench's model to the engine's network: after the project's section files have
// been read into the model globals (basic data with coordinates, patterns, controls, water
// quality, library), this builds the engine's own picture of the network. Names are matched
// without regard to case; pattern numbers kept as text become numbers.
#include <string>
#include <vector>

#include "engine/network.h"
#include "engine/report.h"
#include "engine/run.h"
#include "engine/settings.h"
#include "model/value_limits.h"

namespace qorsim {

struct ModelInputIssues {
    std::vector<std::string> errors;    // the run must not go on
    std::vector<std::string> warnings;  // the run goes on; told in the report
};

// Fills *net from the model globals (the previous content is replaced). Problems of the
// data that the readers let through (a link end or a pressure, quality or reaction entry
// naming no node or pipe, a reservoir without its tank data) go to *issues; the result is
// false when there is an error.
// With release_read the model's node, consumption, coordinate and link arrays are given back
// as soon as they are read: for a run that works on its own network from then on, so that the
// two do not take memory together.
bool NetworkFromModel(Network* net, ModelInputIssues* issues, bool release_read = false);

// Gives back the model's arrays that no conversion reads: the nodes' map coordinates and
// kinds, the links' records (their comments) and map values, the annotation flags. For a run,
// as soon as the basic data are read: the other section files are read beside the rest.
void ReleaseModelUnread();

// A model array emptied with its memory given back.
template <class A>
void ReleaseModel(A& array) {
    array = A();
}

// Every value of the network against the one table of what a network can have
// (model/value_limits.h): a value outside it is an error of the run in issues, naming the
// element, the field and what it takes. NetworkFromModel ends with it.
void CheckValues(const Network& net, ModelInputIssues* issues);

// The values of a field that pelmo::WithinRange takes at two comparisons: those from low to
// high, which lie within the field's limits however the field narrows them. A whole field
// has none. Any other value is for WithinRange to judge.
struct QuickRange {
    double low, high;
    bool Holds(double value) const { return value >= low && value <= high; }
};
QuickRange QuickRangeOf(pelmo::ValueField field);
// The same for a row of the table's form.
QuickRange QuickRangeOf(const pelmo::HeldRange& held);

// A project as the engine reads it.
struct ProjectInput {
    Network net;
    EngineSettings settings;
    RunFiles files;  // all but the report path
};

// Reads a project for a run: QORSIM.INI of the project's folder, then the project file
// (the project's .PRO, or P96TMP.PRO naming an .STT controls file) and the section files it
// names, through the workbench's own readers, and converts the model. No window is shown:
// while reading, a user-interface port answers every question with Cancel (or No) and every
// message goes into the report as a "***" line. False after an input error, which is in the
// report. project_path must name the project file with its folder.
bool ReadProject(const std::string& project_path, ProjectInput* input, Report* report);
// Why the run refuses the file at path: its link leads out of the folder that holds it
// (pelmo::LeadsOutsideFolder), said with the file's name and where it leads; "" when it does not.
std::string LinkOutsideText(const std::string& path);

// A pattern number kept as text ("1  ", "001"): its leading whole number, 0 when the text
// does not begin with one.
int PatternNumberOfText(const std::string& text);

}  // namespace qorsim
