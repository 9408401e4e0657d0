// The engine's control rules (one per line) on the sample network.
#include <algorithm>

#include "engine/model_input.h"
#include "engine/rules.h"
#include "files/section_io.h"
#include "fuzz_support.h"

using namespace pelmo;

namespace {
// Built on the first call and kept for the whole process, so later inputs skip the loading and
// conversion.
const qorsim::Network& BaseNetwork() {
    static const qorsim::Network net = [] {
        fuzz::NewProject();
        fuzz::LoadBaseNetwork();
        qorsim::Network made;
        qorsim::ModelInputIssues issues;
        if (!qorsim::NetworkFromModel(&made, &issues)) fuzz::Fail("the sample network does not convert");
        return made;
    }();
    return net;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy, as the rules added below must not stay for the next input.
    qorsim::Network net = BaseNetwork();
    for (std::string line : SplitTextLines(fuzz::Text(data, size))) {
        // Taking an unsigned char keeps bytes above 127 from reaching toupper as negative numbers,
        // which it does not allow.
        std::transform(line.begin(), line.end(), line.begin(),
                       [](unsigned char c) { return char(std::toupper(c)); });
        net.rules.push_back(line);
    }
    std::vector<std::string> errors;
    for (const qorsim::Rule& r : qorsim::ParseRules(net, &errors)) {
        const int nodes = int(net.nodes.size()), links = int(net.links.size());
        // The target counts in nodes for a tank and in links otherwise; with 5 links, 0 to 4 are
        // valid.
        if (r.target < 0 || r.target >= (r.target_is_tank ? nodes : links))
            fuzz::Fail("a rule's target is no element", r.text);
    }
    return 0;
}
