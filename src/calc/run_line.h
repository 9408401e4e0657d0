#pragma once
// Which run a printed table or graph shows: the results file and when it was written, so that
// two printouts of the same network from different calculations can be told apart.
#include <string>

namespace pelmo {

// "Results <path>, written <yyyy-mm-dd hh:mm>" (the time of the results file's last change,
// local time; "?" when the file is gone), in the language shown.
std::string ResultsRunLine();

}  // namespace pelmo
