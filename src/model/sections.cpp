#include "model/sections.h"

#include <stdexcept>
#include <unordered_set>
#include <vector>

#include "model/model_state.h"
#include "platform/text1252.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"

namespace pelmo {

std::shared_ptr<ColSection> SelectedSections = std::make_shared<ColSection>();
KeyedCollection<std::string> SectionVisitedNodes, SectionVisitedLinks;

bool InCollection(const std::string& key, const KeyedCollection<std::string>& coll) {
    return coll.Exists(key);
}

namespace {
std::string StatusText() {
    return Str(815) + "...";
}

void Visit(KeyedCollection<std::string>& visited, const std::string& label) {
    visited.Add(label, label);
}

// The link or node under the label; a label the model does not hold ends the run.
std::shared_ptr<CLink> ModelLink(const std::string& label) {
    if (!Model->Links().Exists(label)) throw std::out_of_range("link not in the model: " + label);
    return Model->Links().Item(label);
}
std::shared_ptr<CNode> ModelNode(const std::string& label) {
    if (!Model->Nodes().Exists(label)) throw std::out_of_range("node not in the model: " + label);
    return Model->Nodes().Item(label);
}

// Why the network cannot be laid out in sections, as the user can mend it: two nodes, or two
// links, of one name (the sections know each element by its name, and the calculation
// refuses such a network too); "" when nothing known stands in the way.
std::string SectionsBlocker() {
    std::unordered_set<std::string> seen;
    for (int32_t i = 1; i <= NodeCount && i <= NodeNames.UBound(); ++i) {
        const std::string key = UCase(TrimBlanks(NodeNames(i)));
        if (!key.empty() && !seen.insert(key).second) return StrFilled(2533, {key});
    }
    seen.clear();
    for (int32_t i = 1; i <= LinkCount && i <= LinkNames.UBound(); ++i) {
        const std::string key = UCase(TrimBlanks(LinkNames(i)));
        if (!key.empty() && !seen.insert(key).second) return StrFilled(2532, {key});
    }
    return "";
}

// The one message of a run that determined no sections: what stood in the way.
void TellNotDetermined(const std::string& why) {
    MsgBox("Sections not determined...\r\n" + why, vbOKOnly, "Error!");
}
}  // namespace

int32_t TraceSection(const std::shared_ptr<CNode>& startNode, const std::shared_ptr<CNode>& currentNode) {
    try {
        // Held here: the section must outlive the walk. A start node without a section of
        // its own is a key the collection does not hold.
        if (!Model->Sections().Exists(startNode->Label()))
            throw std::out_of_range("no section under " + startNode->Label());
        const std::shared_ptr<CSection> held = Model->Sections().Item(startNode->Label());
        CSection& section = *held;
        // One frame per node being explored: which of its links and, of the link taken,
        // which end node comes next. The order is that of a nested walk.
        struct Frame {
            explicit Frame(std::shared_ptr<CNode> n) : node(std::move(n)) {}
            std::shared_ptr<CNode> node;
            int32_t linkPos = 0;  // the link being followed (0: none yet)
            std::shared_ptr<CLink> link;
            int32_t endPos = 0;  // the next end node of that link
        };
        std::vector<Frame> stack;
        stack.emplace_back(currentNode);
        while (!stack.empty()) {
            Frame& f = stack.back();
            if (f.link && f.endPos <= f.link->Nodes().Count()) {
                const std::string& n = f.link->Nodes().Item(f.endPos++);
                if (!InCollection(n, SectionVisitedNodes)) {
                    Visit(SectionVisitedNodes, n);
                    auto node = ModelNode(n);
                    section.Nodes().AddClass(node);
                    stack.emplace_back(node);  // explored completely before the next end
                }
                continue;
            }
            f.link.reset();
            LabelCollection& links = f.node->Links();
            if (f.linkPos >= links.Count()) {
                stack.pop_back();
                continue;
            }
            const std::string& l = links.Item(++f.linkPos);
            auto link = ModelLink(l);
            if (link->ISClosable() || InCollection(l, SectionVisitedLinks)) continue;
            Visit(SectionVisitedLinks, l);
            section.Links().AddClass(link);
            f.link = link;
            f.endPos = 1;
        }
        return 0;
    } catch (const std::out_of_range&) {
        return 9;  // subscript out of range: a label the model does not hold
    } catch (const std::exception&) {
        return 5;
    }
}

void DetermineSections() {
    SelectedSections = std::make_shared<ColSection>();
    SectionVisitedNodes.Clear();
    SectionVisitedLinks.Clear();
    if (const std::string why = SectionsBlocker(); !why.empty()) {
        if (Model) {
            Model->SetSections(nullptr);
            Model->SetConnections(nullptr);
        }
        TellNotDetermined(why);
        return;
    }
    try {
        if (!Model) BuildModel();
        SetStatusText(StatusText());
        SetProgressVisible(true, "");
        Model->SetConnections(nullptr);
        Model->SetSections(nullptr);
        ColSection& sections = Model->Sections();

        // Each node's section, as GetSectionName would give it, gathered on the way.
        KeyedCollection<std::string> sectionOfNode;
        const int32_t nodeTotal = Model->Nodes().Count();
        int32_t counter = 0;
        SetStatusText(StatusText());
        for (const auto& node : Model->Nodes()) {
            if (!InCollection(node->Label(), SectionVisitedNodes)) {
                Visit(SectionVisitedNodes, node->Label());
                auto section = sections.add(node->Label());
                if (!section) throw std::invalid_argument("section exists: " + node->Label());
                section->Nodes().AddClass(node);
                int32_t err = TraceSection(node, node);
                if (err != 0) throw std::runtime_error("section trace failed: error " + std::to_string(err));
                for (const auto& member : section->Nodes())
                    if (!sectionOfNode.Exists(member->Label()))
                        sectionOfNode.Add(section->Label(), member->Label());
            }
            SetProgressValue(++counter, nodeTotal);
        }

        counter = 0;
        int32_t closableTotal = 0;
        for (const auto& link : Model->Links())
            if (link->TypeLink() == 1 && link->ISClosable()) ++closableTotal;
        SetStatusText(StatusText());
        for (const auto& link : Model->Links()) {
            if (!link->ISClosable()) continue;
            LabelCollection& ends = link->Nodes();
            if (ends.Count() < 2 || !sectionOfNode.Exists(ends.Item(1)) ||
                !sectionOfNode.Exists(ends.Item(2)))
                throw std::out_of_range("closable pipe without sections at its ends: " + link->Label());
            const std::string s1 = sectionOfNode.Item(ends.Item(1));
            const std::string s2 = sectionOfNode.Item(ends.Item(2));
            auto connection = Model->Connections().add(link->Label(), s1, s2, 0.9f);
            sections.Item(s1)->Connections().AddClass(connection);
            if (UCase(s1) != UCase(s2)) sections.Item(s2)->Connections().AddClass(connection);
            SetProgressValue(++counter, closableTotal);
        }

        for (const auto& section : sections) {
            float length = 0;
            for (const auto& link : section->Links()) length += link->Length();
            if (length == 0) length = 10;
            section->SetLength(length);
            section->SetNumConnections(0.1f * length);
        }
        SectionVisitedNodes.Clear();
        SectionVisitedLinks.Clear();
        SetProgressVisible(false, "");
    } catch (const std::exception& e) {
        SectionVisitedNodes.Clear();
        SectionVisitedLinks.Clear();
        if (Model) {
            Model->SetSections(nullptr);
            Model->SetConnections(nullptr);
        }
        SetProgressVisible(false, "");
        TellNotDetermined(e.what());
    }
}

}  // namespace pelmo
