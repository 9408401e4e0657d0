#pragma once
// Which run a printed table, graph or map shows: the results file and when it was written, so
// that two printouts of the same network from different calculations can be told apart.
#include <string>

namespace pelmo {

// "Results <path>, written <yyyy-mm-dd hh:mm>" (local time) of the loaded results: the file
// they were read from and its time of last change as it was when they were read, whatever
// stands under that name since. Without loaded results, the results file as it is now ("?"
// when it is not there). In the language shown.
std::string ResultsRunLine();

}  // namespace pelmo
