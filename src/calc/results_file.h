#pragma once
// The engine's results file (.OUT) and its opening. Little-endian: a 1324-byte header, the
// element section (names, connections and input values of every node and link), one record
// per time step of 4 x (14 N + 7 L) bytes, 38 Singles of statistics and an 8-byte trailer
// (warning flag, signature), the last two found from the end of the file.
//
// A file is checked whole before anything of it reaches the model: a file that fails any
// check leaves the model, the file names and the settings exactly as they were.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "calc/results_stream.h"
#include "model/conversions.h"
#include "platform/varray.h"

namespace pelmo {

inline constexpr int32_t kResultsSignature = 0x2902473B;
inline constexpr int32_t kOlderResultsSignature = 0x1EC34859;
inline constexpr int32_t kResultsMinimumVersion = 800;
inline constexpr int64_t kResultsHeaderSize = 1324;
inline constexpr int64_t kResultsStatisticsSize = 38 * 4;
inline constexpr int64_t kResultsTrailerSize = 8;

// Outcome of checking and reading a results file.
enum : int32_t {
    kResultsRead = 0,
    kResultsInvalid = 1,       // "Invalid output file."
    kResultsIncompatible = 2,  // made for another release
    kResultsOlder = 3,         // made with an older release
};

// Everything a results file puts into the model, as read and checked.
struct ResultsContents {
    int32_t nodes = 0, tanks = 0, links = 0, pumps = 0, hydrants = 0, valves = 0;
    int32_t qualflag = 0, traceNode = 0, unitSystem = 3, formula = 0, iterations = 0, segments = 0;
    float start = 0, step = 0, duration = 0, hydraulicStep = 0, accuracy = 0, travelTime = 0;
    float density = 0, viscosity = 0, diffusivity = 0;
    std::array<std::string, 9> titles;  // title lines 0 .. 8, 80 characters as read
    std::string projectTitle, proFile, conFile, phfFile, hbiFile;
    std::string xyFile;   // bare name, empty when the file is not in the results folder
    std::string xyNamed;  // the coordinates file the header names, bare; "" when none
    // Where the coordinates file's symbolic link leads when that is out of the results'
    // folder ("" else): such a file is not read, and xyFile stays empty.
    std::string xyOutside;
    std::string chemical, qualityUnit, timeUnitWord;
    int32_t timeUnit = 0;  // 0: the word names no unit (ResultTimeUnit stays)
    std::string timeUnitName;
    bool warning = false;
    std::vector<std::string> nodeNames, linkNames, pumpCurves, hydrantCurves;
    std::vector<int32_t> node1, node2, kinds, tankNodes;
    std::vector<float> lengths, diameters, roughness, localLosses, bulk, wall;
    std::vector<float> tankDiameters, tankMinLevels, tankMaxLevels, tankMinVolumes, tankReactions;
    std::array<float, 38> statistics{};
    int64_t stepsOffset = 0;  // 0-based offset of step record 0
    // What is wrong with a file that was not read ("" when read).
    std::string fault;
    // The file read: its later openings as the loaded results are checked against it.
    ResultsIdentity identity;
};

// Time unit code of a results time-unit word by its first two letters: "da" 1, "ho" and
// "uu" 2, "mi" 3, "se" 4; 0 for any other word.
int32_t ResultTimeUnitOfWord(const std::string& word);

// Checks the results file at the path and reads it into contents without touching the
// model; gives kResultsRead .. kResultsOlder. `resultsFolder` is where the coordinates file
// named in the header is looked for. Shows the progress indicator (left shown) and, for a
// unit system other than SI, string 99.
int32_t ReadResultsContents(const std::string& path, const std::string& resultsFolder,
                            ResultsContents& contents);
// The project file a results file's header names, bare; "" when it is no results file or
// names none.
std::string ResultsProjectFile(const std::string& path);
// "Invalid output file." with the file's name and what is wrong with it, as the opening says.
std::string InvalidResultsText(const std::string& fileName, const std::string& fault);
// Puts checked contents into the model: counts, arrays, tanks, reactions, header values,
// file names (the coordinates file only when found), offsets, class limits, name indexes
// and unit captions.
void StoreResultsContents(const ResultsContents& contents);

// Checks and reads the results file clsFiles.Path + outFile (a name without folder) into
// the model. 0 read; 1 invalid; 2 incompatible with this release; 3 made with an older
// release. On any other result than 0 the model is as it was.
int32_t ReadSimulationFiles(const std::string& outFile);

// Looks at the results file at path as OpenResults would open it: a file that would not
// open is told as OpenResults tells it (false); one that would is kept as read for the
// OpenResults that follows, while it stays unchanged on disk. File > Open looks at a
// results file this way before it closes what was open.
bool CheckResultsBeforeOpen(const std::string& path);
// Makes clsFiles.Path + clsFiles.OUTfile the current results (callers clear the model and
// set those two names first). Reports every failure; Status is 2 when opened, else 0, and
// a failed open leaves the model as it was.
void OpenResults(bool addToRecent);
// Runs at the end of every OpenResults, opened or not (the window layer shows or hides the
// time bar); unset, nothing runs.
std::function<void()>& ResultsOpenedHook();
// Reads the coordinates and polylines files of the opened results; status "Ready". A file the
// results name beside them (coordinates, polylines, the map's lines, the pump library) whose
// symbolic link leads out of the folder is told with where it leads, and not read: its name
// is let go, so that no window reads it later either.
void LoadMapFiles();

}  // namespace pelmo
