#pragma once
// The most a junction asks in the calculation's year, formed as the engine forms it: its
// average demand times its hour, day, correction and leakage factors (each pattern's largest)
// and its growth pattern compounded up to the year. The calculation dialog's OK refuses a
// year in which one goes beyond what a node can ask (model/value_limits.h), as the engine
// would refuse the run.
#include <cstdint>
#include <string>

namespace pelmo {

struct FormedDemand {
    int32_t node = 0;  // the junction that asks most; 0 when none asks anything
    double most = 0;   // m3/h, its categories together
    // Of its category that asks most: the average, the hour, day, correction and leakage
    // factors together, the growth factor and the growth pattern's number (0: none).
    double average = 0, patterns = 1, growth = 1;
    int32_t growthPattern = 0;
    bool inflow = false;  // its averages sum below 0: it gives water, and reaches below 0
};
FormedDemand LargestFormedDemand(int32_t year);

// Why the year's demands cannot be calculated, naming the junction, what made its demand and
// the growth pattern; "" when every junction asks no more than a node can.
std::string FormedDemandRefusal(int32_t year);

}  // namespace pelmo
