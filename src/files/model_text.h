#pragma once
// The model text: the whole network as lines of tagged elements, copied to the clipboard
// and pasted into another project.
//
//   <MODEL>
//   <NODE><LABEL>J1</LABEL><XCOORD>10</XCOORD>...<COMMENT></COMMENT></NODE>
//   <DEMAND>...</DEMAND><DEMAND>...</DEMAND>      one line per junction with consumption
//   <TANK>, <LINK>, <PUMP>, <HYDRANT>, <VALVE>, <CONTROL> lines
//   </MODEL>
//
// Lines end with CR LF (none after "</MODEL>"). Values are written without escaping;
// numbers with "." as decimal mark whatever the regional settings, truth values as True and
// False. The paste adds each element through the array maintenance and refuses an element
// whose name is in use or whose data cannot be taken over; refusals are shown (until the
// user declines further messages) and written to the project's log book.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "model/log_book.h"

namespace pelmo {

// ---------------------------------------------------------------------------------------
// Writing

// "<TAG>value</TAG>" with the tag upper-cased.
std::string MakeXMLTag(const std::string& value, const std::string& tag);
// One element line each; an element that cannot be written is reported in a warning
// message box and gives empty text.
std::string MakeXML_Node(int32_t node);
std::string MakeXML_Demand(int32_t node);  // one DEMAND element per consumption category
std::string MakeXML_Tank(int32_t node);
std::string MakeXML_Link(int32_t link);
std::string MakeXML_Pump(int32_t link);
std::string MakeXML_Hydrant(int32_t link);
std::string MakeXML_Valve(int32_t link);
std::string MakeXML_Control(int32_t rule);
// The whole model text of the nodes and links named in SelectedNodes and SelectedLinks (in
// their order), with the control rules when a controls file is loaded.
std::string MakeXML_Model();
// The copy command: the whole network (and the rules) to the clipboard; afterwards nothing
// is selected. The map window shows "Model is copied to clipboard" itself.
void CopyModelToClipboard();

// ---------------------------------------------------------------------------------------
// Reading

// The log book of the paste under way, and whether refusals are still shown one by one.
extern std::unique_ptr<CLogBook> PasteLog;
extern bool ShowPasteMessages;

// The text between the first "<TAG>" (tag upper-cased) and the first "</TAG>" after it;
// empty when either is missing.
std::string GetXMLValue(const std::string& text, const std::string& tag);
// What a paste did: whether anything was added, and how many elements (or the paste itself,
// when it failed) were refused; neither for a text that is no model text.
struct ModelPasteOutcome {
    bool added = false;
    int32_t refused = 0;
};
// Adds the elements of a model text to the network (nothing without "<MODEL>" and
// "</MODEL>"), rebuilds the name indexes and the extents, refreshes the link values shown
// for diameter or roughness, marks the project changed when anything was added, and opens
// the log book in a report window when anything was refused.
ModelPasteOutcome GetXML_Model(const std::string& text);
// Gives one line to the reader of the element it starts with; other lines are ignored.
void GetXML_Element(const std::string& line);
void GetXML_Node(const std::string& line);
void GetXML_Demand(const std::string& line);
void GetXML_Tank(const std::string& line);
void GetXML_Link(const std::string& line);
void GetXML_Pump(const std::string& line);
void GetXML_Hydrant(const std::string& line);
void GetXML_Valve(const std::string& line);
void GetXML_Control(const std::string& line);
// Reports one refusal: a Yes/No message box (No: no more boxes this paste) and a log line
// "- " + description.
void ReportPasteProblem(const std::string& description, const std::string& title);
// The paste command: the model text on the clipboard into the open project. The caller
// (the map window) redraws the map afterwards.
ModelPasteOutcome PasteModelFromClipboard();
// The status line after a paste: pasted, pasted but for the refused elements, nothing pasted
// as every element was refused, or nothing to paste.
std::string ModelPasteStatus(const ModelPasteOutcome& outcome);

// The report window that shows the log book after a paste with refusals (file, caption).
// Set by the window layer; without it the log file is left for the user to open.
extern std::function<void(const std::string& filePath, const std::string& caption)> NewReportWindowHook;

}  // namespace pelmo
