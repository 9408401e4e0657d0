#pragma once
// Window-free steps of the main window: the start-up defaults of the shared state, the
// default colours, the project title that stands in for "Ready", and the time bar.
#include <cstdint>
#include <string>

#include "platform/varray.h"

namespace pelmo {

extern VArray<int32_t> DefaultLegendColors;  // 0 .. 9
extern VArray<int32_t> SchemeBackColors;     // 0 .. 3, map background by colour scheme

// The map quantity that a colour choice of the parameter dialog shows.
int32_t NodeMapParameterForChoice(int32_t nodeParamChoice);
int32_t LinkMapParameterForChoice(int32_t linkParamChoice);

// The default legend colours, grey steps and scheme backgrounds; clears the class limits of
// classes 1 .. 9 of the node quantities 1 .. 14 and link quantities 1 .. 7.
void InitDefaultColors();
// The start-up defaults of the shared state: clears the model, resets the window counts,
// page size, colours and pick modes, reads the map settings and the recent list, and sets
// the map quantities from the stored colour choices (the water-quality choices fall back
// to head and diameter when no water-quality analysis is set).
void InitGlobals();

// The project title: title line 1 trimmed, then ". " and each further non-empty line.
std::string GetProjectTitle();
void ClearProjectTitle();
// Lets SetStatusText show the project title in place of "Ready" (string 1440).
void InstallReadyTextProviders();

// The time bar's maximum: the number of steps after the first.
int32_t TimeScrollMaximum();
// The bar value for a time typed by the user (already in the results' time unit).
int32_t TimeBarValueForTime(float t, int32_t minimum, int32_t maximum);
// CurrentStep and CurrentTime for a bar value, then the time label.
void SetCurrentStep(int32_t value);
// Reads the flow directions and the shown node and link quantities of the step.
void ReadStepValues(int32_t value);
// The step whose values NodeMapValues and LinkMapValues hold: the last ReadStepValues'.
extern int32_t MapValuesStep;

}  // namespace pelmo
