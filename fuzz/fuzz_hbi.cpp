// The engine's hydraulics file (.HBI), as a run that takes its hydraulics from an earlier one
// reads it against the sample network. A file refused says why. A file taken gives records
// the run can use as they come: arrays of the network's sizes, intervals that run forward
// (t0 <= t1, none beginning before the one before it ended) inside the period the header
// gives, from its start to its stop; and no record after a failure.
#include <string>

#include "engine/model_input.h"
#include "engine/results_file.h"
#include "fuzz_support.h"

using namespace pelmo;

namespace {

// The sample network as a run reads it (through a project of its basic-data and coordinates
// files), made once.
const qorsim::Network& SampleNetwork() {
    static const qorsim::Network net = [] {
        fuzz::NewProject();
        fuzz::LoadBaseNetwork();
        fuzz::WriteProjectFile("QORSIM.INI", "[GENERAL]\r\nSTART 0 HOURS\r\nSTOP 0 HOURS\r\n");
        fuzz::WriteProjectFile("BASE.PRO", ";sample\r\nBASE.BAS\r\nBASE.XY\r\n");
        qorsim::ProjectInput input;
        qorsim::Report report;
        if (!qorsim::ReadProject(fuzz::Folder() + "BASE.PRO", &input, &report))
            fuzz::Fail("the engine does not read the sample network", report.Text(0));
        return std::move(input.net);
    }();
    return net;
}

std::string Times(const qorsim::HbiRecord& r) {
    return "t0 " + std::to_string(r.t0) + ", t1 " + std::to_string(r.t1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const qorsim::Network& net = SampleNetwork();
    fuzz::NewProject();
    fuzz::WriteProjectFile("F.HBI", std::string_view(reinterpret_cast<const char*>(data), size));
    qorsim::HbiReader reader;
    std::string error;
    if (!reader.Open(fuzz::Folder() + "F.HBI", net, &error)) {
        if (error.empty()) fuzz::Fail("a refused file without a reason");
        return 0;
    }
    const int64_t start = reader.Start(), stop = reader.Stop();
    const std::string period = "period " + std::to_string(start) + " to " + std::to_string(stop) + ", step " +
                               std::to_string(reader.Step());
    if (start > stop || reader.Step() < 0 || (reader.Step() == 0 && start != stop))
        fuzz::Fail("a period the run cannot count with", period);

    const size_t nodes = net.nodes.size(), tanks = net.tanks.size(), links = net.links.size();
    qorsim::HbiRecord r;
    int64_t ended = start;  // where the record before ended
    size_t count = 0;
    while (reader.Next(&r)) {
        if (reader.Failed()) fuzz::Fail("a record read after a failure");
        if (r.heads.size() != nodes || r.consumption.size() != nodes - tanks || r.flows.size() != links ||
            r.status.size() != links || r.settings.size() != links || r.tank_volumes.size() != tanks)
            fuzz::Fail("arrays of another size than the network's counts", std::to_string(count));
        if (r.t0 > r.t1) fuzz::Fail("an interval that ends before it begins", Times(r));
        if (r.t0 < ended) fuzz::Fail("an interval that begins before the one before it ended", Times(r));
        if (r.t0 < start || r.t1 > stop)
            fuzz::Fail("an interval outside the period", Times(r) + ", " + period);
        if (count == 0 && r.t0 != start)
            fuzz::Fail("a first interval after the start", Times(r) + ", " + period);
        ended = r.t1;
        ++count;
    }
    if (reader.Next(&r)) fuzz::Fail("a record read after the end or a failure");
    if (!reader.Failed() && (count == 0 || r.t0 != stop || r.t1 != stop))
        fuzz::Fail("records that end before the stop", Times(r) + ", " + period);
    return 0;
}
