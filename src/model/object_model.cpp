#include "model/object_model.h"

#include "model/conversions.h"
#include "model/model_state.h"
#include "platform/text1252.h"

namespace pelmo {

std::shared_ptr<cModel> Model;

// ---------------------------------------------------------------------------------------
// Elements

void CNode::SetLabel(const std::string& v) {
    label_ = TrimBlanks(UCase(v));
    TouchObjectModel();
}
void CNode::SetComment(const std::string& v) {
    comment_ = TrimBlanks(v);
}

void CLink::SetComment(const std::string& v) {
    comment_ = TrimBlanks(v);
}
void CLink::SetRoughness(float v) {
    if (v > 0) roughness_ = v;
}
void CLink::SetDiameter(float v) {
    if (v >= 1) diameter_ = v;
}
void CLink::SetLabel(const std::string& v) {
    label_ = TrimBlanks(UCase(v));
    TouchObjectModel();
}
// KEEP-UNUSED: part of the link's interface; nothing calls it yet.
std::string CLink::GetOtherNodeName(const std::string& name) {
    LabelCollection& n = Nodes();
    if (n.Item(1) == name) return n.Item(2);
    return n.Item(1);
}

void CSection::SetLabel(const std::string& v) {
    label_ = TrimBlanks(UCase(v));
    TouchObjectModel();
}
void CSection::SetNumConnections(double v) {
    numConnections_ = RoundHalfEven(v);
}
bool CSection::NodeExists(const std::string& name) {
    for (const auto& node : Nodes())
        if (node->Label() == name) return true;
    return false;
}

// ---------------------------------------------------------------------------------------
// Collections

ColNode::Ptr ColNode::AddClass(const Ptr& node) {
    return AddOrReport(node, node->Label(), "The following node already exists: ", node->Label());
}
ColNode::Ptr ColNode::add(const std::string& label, double x, double y, double mv,
                          const std::string& comment) {
    auto node = std::make_shared<CNode>();
    node->SetLabel(label);
    node->Setx(x);
    node->Sety(y);
    node->Setmv(mv);
    node->SetComment(comment);
    return AddKeyed(node, label);
}
// KEEP-UNUSED: part of the node collection's interface; nothing calls it yet.
void ColNode::Rename(const std::string& oldName, const std::string& newName) {
    Ptr old = Find(oldName);
    Ptr node = add(newName, old->x(), old->y(), old->mv(), old->Comment());
    LabelCollection& links = old->Links();
    for (int32_t i = 1; i <= links.Count(); ++i) node->Links().Add(links.Item(i));
    for (const auto& d : old->Demands()) node->Demands().AddClass(d);
    RemoveKey(oldName);
}
bool ColNode::Exists(const std::string& key) const {
    return Has(CleanString(key, false));
}

ColLink::Ptr ColLink::AddClass(const Ptr& link) {
    return AddOrReport(link, link->Label(), "The following link already exists: ", link->Label());
}
ColLink::Ptr ColLink::add(const std::string& label, int32_t typeLink, float diameter, float length,
                          float roughness, float localLoss, const std::string& comment, bool statusOpen,
                          bool isCheckValve, bool isClosable) {
    if (length == 0) length = 100;
    auto link = std::make_shared<CLink>();
    link->SetLabel(label);
    link->SetTypeLink(typeLink);
    link->SetDiameter(diameter);
    link->SetLength(length);
    link->SetRoughness(roughness);
    link->SetLocalLoss(localLoss);
    link->SetStatusOpen(statusOpen);
    link->SetComment(comment);
    link->SetIsCheckValve(isCheckValve);
    link->SetISClosable(isClosable);
    return AddKeyed(link, label);
}
// KEEP-UNUSED: part of the link collection's interface; nothing calls it yet.
void ColLink::Rename(const std::string& oldName, const std::string& newName) {
    Ptr old = Find(oldName);
    // The re-created link keeps the old link's type as well: it is a value like the others.
    add(newName, old->TypeLink(), old->Diameter(), old->Length(), old->Roughness(), old->LocalLoss(),
        old->Comment(), old->StatusOpen(), old->IsCheckValve(), old->ISClosable());
    RemoveKey(oldName);
}
bool ColLink::Exists(const std::string& key) const {
    return Has(CleanString(key, false));
}

ColConnection::Ptr ColConnection::AddClass(const Ptr& connection) {
    return AddOrReport(connection, connection->Label(),
                       "The following connection already exists: ", connection->Label());
}
ColConnection::Ptr ColConnection::add(const std::string& label, const std::string& section1,
                                      const std::string& section2, float reliability) {
    auto c = std::make_shared<CConnection>();
    c->SetLabel(label);
    c->SetSection1(section1);
    c->SetSection2(section2);
    c->SetRELIABILITY(reliability);
    return AddKeyed(c, label);
}
bool ColConnection::Exists(const std::string& key) const {
    // The labels are gathered once per change of the model, so that asking for every link
    // of a large network stays linear.
    if (cacheGeneration_ != ObjectModelGeneration()) {
        labelCache_.Clear();
        for (const Ptr& c : *this)
            if (!labelCache_.Exists(c->Label())) labelCache_.Add(true, c->Label());
        cacheGeneration_ = ObjectModelGeneration();
    }
    return labelCache_.Exists(CleanString(key, false));
}

ColSection::Ptr ColSection::AddClass(const Ptr& section) {
    return AddOrReport(section, section->Label(), "The following section already exists: ", section->Label());
}
ColSection::Ptr ColSection::add(const std::string& label) {
    auto s = std::make_shared<CSection>();
    s->SetLabel(label);
    return AddOrReport(s, label, "The following section already exists: ", s->Label());
}
void ColSection::Refresh() const {
    if (cacheGeneration_ == ObjectModelGeneration()) return;
    nodeSection_.Clear();
    labels_.Clear();
    for (const Ptr& s : *this) {
        if (!labels_.Exists(s->Label())) labels_.Add(true, s->Label());
        for (const auto& node : s->Nodes())
            if (!nodeSection_.Exists(node->Label()))
                nodeSection_.Add({node->Label(), s->Label()}, node->Label());
    }
    cacheGeneration_ = ObjectModelGeneration();
}
std::string ColSection::GetSectionName(const std::string& nodeName) const {
    if (nodeName.empty()) {  // only blank nodes carry an empty label; they have no key
        for (const Ptr& s : *this)
            if (s->NodeExists(nodeName)) return s->Label();
        return "";
    }
    Refresh();
    if (!nodeSection_.Exists(nodeName)) return "";
    // Node labels are upper-cased, so one key holds one label; it must match exactly.
    const auto& [label, section] = nodeSection_.Item(nodeName);
    return label == nodeName ? section : std::string();
}
bool ColSection::Exists(const std::string& key) const {
    Refresh();
    return labels_.Exists(CleanString(key, false));
}

// ---------------------------------------------------------------------------------------
// Building

namespace {

void Connect(CLink& link, CNode& node1, CNode& node2) {
    link.Nodes().Add(node1.Label());
    link.Nodes().Add(node2.Label());
    node1.Links().Add(link.Label());
    node2.Links().Add(link.Label());
}

// The model's node for node number k of the arrays, as a look-up of its name would give it:
// nodes were added in number order, so node k sits at position k; a blank name or a number
// past the nodes gives a blank node. Number 0 is out of range, as for the arrays.
std::shared_ptr<CNode> NodeOfNumber(const ColNode& nodes, int32_t k) {
    if (TrimBlanks(NodeNames(k)).empty() || k > nodes.Count()) return std::make_shared<CNode>();
    return nodes.Item(k);
}

}  // namespace

void BuildModel() {
    Model = std::make_shared<cModel>();
    ColNode& nodes = Model->Nodes();
    for (int32_t i = 1; i <= NodeCount; ++i) {
        nodes.add(TrimBlanks(NodeNames(i)), NodeX(i), NodeY(i), NodeZ(i), "");
        if (NodeKinds(i) == kNodeTank) nodes.Item(i)->SetTypeNode(1);
    }
    ColLink& links = Model->Links();
    for (int32_t i = 1; i <= LinkCount; ++i) {
        const std::string label = TrimBlanks(LinkNames(i));
        CLink& link = *links.add(label, 1, 0, 0, 0, 0, "", false, false, false);
        switch (LinkKinds(i)) {
            case kLinkCheckValvePipe:
                link.SetIsCheckValve(true);
                break;
            case kLinkPump:
                link.SetTypeLink(2);
                break;
            case kLinkHydrant:
                link.SetTypeLink(3);
                break;
            case kLinkPRV:
            case kLinkPSV:
            case kLinkPBV:
            case kLinkFCV:
            case kLinkTCV:
                link.SetTypeLink(4);
                break;
            case kLinkClosablePipe:
                link.SetISClosable(true);
                break;
            default:
                break;
        }
        // By number rather than by name: three look-ups fewer per link on large networks. A
        // link without a name has no key, so a look-up would not have found it either.
        CLink unnamed;
        Connect(label.empty() ? unnamed : link, *NodeOfNumber(nodes, LinkNode1(i)),
                *NodeOfNumber(nodes, LinkNode2(i)));
    }
}

}  // namespace pelmo
