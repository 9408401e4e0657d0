// The engine's results file (.OUT), as File > Open reads it. A file the reader takes must
// describe itself: the header's counts match the kinds of its links (pipes, then the pumps,
// hydrants and valves) and its tank records (the last nodes, each once), its times are
// numbers with a step above 0, and every step of the time bar lies inside the file, so that
// the model it makes is consistent and every step reads.
#include <cmath>
#include <set>
#include <vector>

#include "calc/results_file.h"
#include "calc/results_readers.h"
#include "calc/results_stream.h"
#include "fuzz_support.h"
#include "model/app_objects.h"
#include "model/conversions.h"
#include "model/model_state.h"

using namespace pelmo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::NewProject();
    fuzz::WriteProjectFile("F.OUT", std::string_view(reinterpret_cast<const char*>(data), size));
    const std::string path = fuzz::Folder() + "/F.OUT";
    ResultsContents c;
    const int32_t outcome = ReadResultsContents(path, fuzz::Folder(), c);
    if (outcome != kResultsRead) {
        if (outcome == kResultsInvalid && c.fault.empty()) fuzz::Fail("a refused file without a reason");
        return 0;
    }
    // What was read against the elements' kinds and records.
    const int32_t pipes = c.links - c.pumps - c.hydrants - c.valves;
    if (pipes < 0 || c.tanks > c.nodes) fuzz::Fail("counts that do not fit together");
    if (int32_t(c.kinds.size()) != c.links || int32_t(c.nodeNames.size()) != c.nodes)
        fuzz::Fail("arrays of another size than the counts");
    for (int32_t i = 0; i < c.links; ++i) {
        const int32_t kind = c.kinds[std::size_t(i)];
        const bool pipe = kind == kLinkPipe || kind == kLinkCheckValvePipe || kind == kLinkClosablePipe;
        const bool expected = i < pipes                          ? pipe
                              : i < pipes + c.pumps              ? kind == kLinkPump
                              : i < pipes + c.pumps + c.hydrants ? kind == kLinkHydrant
                                                                 : kind >= kLinkPRV && kind <= kLinkTCV;
        if (!expected) fuzz::Fail("a link kind out of its block", std::to_string(i));
        if (c.node1[std::size_t(i)] < 1 || c.node1[std::size_t(i)] > c.nodes || c.node2[std::size_t(i)] < 1 ||
            c.node2[std::size_t(i)] > c.nodes)
            fuzz::Fail("a link end outside the nodes");
    }
    std::set<int32_t> tanks(c.tankNodes.begin(), c.tankNodes.end());
    if (int32_t(tanks.size()) != c.tanks || (c.tanks > 0 && (*tanks.begin() != c.nodes - c.tanks + 1)))
        fuzz::Fail("tank records that are not the last nodes");
    if (!std::isfinite(c.start) || !std::isfinite(c.duration) || !(c.step > 0) || !std::isfinite(c.step) ||
        c.duration < 0)
        fuzz::Fail("times the time bar cannot count with");

    // Into the model, as the open does: consistent, and every step of the time bar reads.
    StoreResultsContents(c);
    AppObject().Files().OUTfile = "F.OUT";
    AppObject().Status = 2;
    fuzz::CheckConsistent("results read");
    const int32_t last = LastResultStep(SimulationDuration, TimeStepLength);
    try {
        ResultsStream file(path);
        std::vector<float> nodes(std::size_t(std::max(NodeCount, 1))),
            links(std::size_t(std::max(LinkCount, 1)));
        for (int32_t step : {0, last / 2, last}) {
            if (NodeCount > 0) {
                ReadNodeStepBlock(1, step, nodes.data(), file);
                ReadNodeStepBlock(14, step, nodes.data(), file);
            }
            if (LinkCount > 0) {
                ReadLinkStepBlock(1, step, links.data(), file);
                ReadLinkStepBlock(7, step, links.data(), file);
            }
        }
    } catch (const std::exception& e) {
        fuzz::Fail("a step of the time bar does not read", e.what());
    }
    return 0;
}
