#pragma once
// Window-free rules of the map's display dialogs: the legend editor's equal-step
// generator, standard scale and colours, colour gradients, where OK stores a legend, the
// legend presets file, and the colour-coding dialog's option codes.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelmo {

// ---------------------------------------------------------------------------------------
// Legend editor

// Nine limits of the equal-step generator: lower + k x step, each as a Single.
std::array<float, 9> StepLimits(float lower, float step);
// The same when every limit is a Single (none beyond its range); false, limits untouched,
// otherwise.
bool StepLimitsHeld(float lower, float step, std::array<float, 9>& limits);
// The standard scale of the shown quantity: DefaultClassLimits 1 .. 9, or 0, 12.5 .. 100 for
// supply sustainability.
std::array<float, 9> StandardScale();
// The standard colours (seven red and three green classes for supply sustainability).
std::array<int32_t, 10> StandardColours();
// n colours from c1 to c2, each component stepped evenly (halves to even).
std::vector<int32_t> MakeGradientColours(int32_t c1, int32_t c2, int32_t n);
// The ten colours of the gradient button: set points 0 and 9, and 5 with three points.
std::array<int32_t, 10> GradientColours(const std::array<int32_t, 10>& colours, bool threePoints);

// A limit typed or pasted into the legend editor (a class limit, the lower limit, the step
// size), read as every window reads a number (ReadTypedNumber), as the Single the class
// limits keep; false, with why in *why, for text that is no number or one too large for a
// Single.
bool ReadLegendLimit(std::string_view text, float& value, std::string* why = nullptr);
// Why class limit box k (0 .. 8) refuses its text (an empty box too), naming the box; ""
// when it takes it.
std::string LegendBoxRefusal(int32_t k, const std::string& text);

// Stores an accepted legend: limits (box texts) and colours into the node tables (kind 1,
// or a link legend while links follow a node quantity 21 .. 27) or the link tables, with a
// copy in the stored limits. Gives the tables and the quantity it stored; a box that refuses
// its text (LegendBoxRefusal) stores nothing and is given back with the reason.
struct StoredLegend {
    bool node = true;
    int32_t quantity = 0;
    int32_t refusedBox = -1;  // 0 .. 8
    std::string reason;
};
StoredLegend StoreLegend(int32_t legendKind, const std::array<std::string, 9>& boxes,
                         const std::array<int32_t, 10>& colours, bool threePoints);

// ---------------------------------------------------------------------------------------
// Legend presets (LegendPresets.cfg in the settings folder)

struct LegendPreset {
    std::vector<float> limits;     // as many as the file holds, at most 9
    std::vector<int32_t> colours;  // at most 10
};
// "NodePresets" for legend kind 1, "LinkPresets" otherwise.
std::string PresetSection(int32_t legendKind);
// Names of presets 0 .. 10 (name 0 is "Custom..." in the language in use, whatever the file
// keeps; later gaps are skipped) and the index saved last (0 when it is not a position of the
// list).
std::vector<std::string> LoadPresetNames(int32_t legendKind, int32_t& presetIndex);
LegendPreset LoadPreset(int32_t legendKind, int32_t n);
void SavePreset(int32_t legendKind, int32_t n, const std::string& name, const std::array<float, 9>& limits,
                const std::array<int32_t, 10>& colours);
void DeletePresetKeys(int32_t legendKind, int32_t n);

// ---------------------------------------------------------------------------------------
// Colour-coding dialog

// Node options 0 .. 8 of the dialog and their codes; link options 0 .. 7.
int32_t NodeChoiceOfOption(int32_t option);  // 1..7, 9, 8
int32_t LinkChoiceOfOption(int32_t option);  // 4..8, 13, 14, 9
// The option that shows a stored code.
int32_t NodeOptionOfChoice(int32_t choice, float pressureThreshold);
int32_t LinkOptionOfChoice(int32_t choice);
// Stores the chosen options as codes; false (and the codes as they were) for the refused
// pair "adjust to pipe" with "adjust to node".
bool StoreParamChoice(int32_t nodeOption, int32_t linkOption);

}  // namespace pelmo
