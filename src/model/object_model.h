#pragma once
// The object model: a class-based copy of the network for the supply-reliability
// analysis. BuildModel makes one from the arrays (one CNode per node, one CLink per link,
// joined by label); the analysis then fills its sections (groups of nodes and links that
// hang together without crossing a closable pipe) and connections (the closable pipes
// between them). The model is a snapshot: later edits of the arrays reach it only through
// the next build.
//
// Properties are a read (Label()) and a write (SetLabel()); child collections are created
// empty on their first read and may be replaced (SetNodes(), nullptr included).
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "model/fixed_string.h"
#include "model/object_collections.h"
#include "model/object_model_base.h"

namespace pelmo {

class ColNode;
class ColLink;
class ColConnection;
class ColControl;  // the control-rule collection, kept with the control-rule checker

class CNode {
public:
    const std::string& Label() const { return label_; }
    void SetLabel(const std::string& v);            // trimmed, upper-cased
    int32_t TypeNode() const { return typeNode_; }  // 0 junction, 1 reservoir/tank
    void SetTypeNode(int32_t v) { typeNode_ = v; }
    double x() const { return x_; }
    void Setx(double v) { x_ = v; }
    double y() const { return y_; }
    void Sety(double v) { y_ = v; }
    double mv() const { return mv_; }  // ground level (m)
    void Setmv(double v) { mv_ = v; }
    const std::string& Comment() const { return comment_; }
    void SetComment(const std::string& v);  // trimmed
    // The labels of the links that end here, in the order they were connected.
    LabelCollection& Links() { return links_.Get(); }
    ColDemand& Demands() { return demands_.Get(); }
    // KEEP-UNUSED: part of the node's interface; nothing calls it yet.
    void SetDemands(std::shared_ptr<ColDemand> c) { demands_.Set(std::move(c)); }

private:
    std::string label_;
    int32_t typeNode_ = 0;
    double x_ = 0, y_ = 0, mv_ = 0;
    std::string comment_;
    LazyChild<LabelCollection> links_;
    LazyChild<ColDemand> demands_;
};

class CLink {
public:
    // 1 pipe (also with check valve, also closable), 2 pump, 3 hydrant, 4 valve.
    int32_t TypeLink() const { return typeLink_; }
    void SetTypeLink(int32_t v) { typeLink_ = v; }
    bool ISClosable() const { return isClosable_; }
    void SetISClosable(bool v) { isClosable_ = v; }
    bool IsCheckValve() const { return isCheckValve_; }
    void SetIsCheckValve(bool v) { isCheckValve_ = v; }
    bool StatusOpen() const { return statusOpen_; }
    void SetStatusOpen(bool v) { statusOpen_ = v; }
    const std::string& Comment() const { return comment_; }
    void SetComment(const std::string& v);  // trimmed
    // The labels of the two end nodes: item 1 the start node, item 2 the end node.
    LabelCollection& Nodes() { return nodes_.Get(); }
    // KEEP-UNUSED: part of the link's interface; nothing calls it yet.
    void SetNodes(std::shared_ptr<LabelCollection> c) { nodes_.Set(std::move(c)); }
    float LocalLoss() const { return localLoss_; }
    void SetLocalLoss(float v) { localLoss_ = v; }
    float Roughness() const { return roughness_; }
    void SetRoughness(float v);  // a value not above 0 is ignored
    float Length() const { return length_; }
    void SetLength(float v) { length_ = v; }
    float Diameter() const { return diameter_; }
    void SetDiameter(float v);  // a value below 1 is ignored
    const std::string& Label() const { return label_; }
    void SetLabel(const std::string& v);  // trimmed, upper-cased
    // Item 2 of Nodes when item 1 equals the name (exactly), else item 1.
    std::string GetOtherNodeName(const std::string& name);

private:
    std::string label_;
    float diameter_ = 0, length_ = 0, roughness_ = 0, localLoss_ = 0;
    std::string comment_;
    bool isCheckValve_ = false, isClosable_ = false, statusOpen_ = false;
    LazyChild<LabelCollection> nodes_;
    int32_t typeLink_ = 0;
};

// A closable pipe between two sections; values are stored as given.
class CConnection {
public:
    float RELIABILITY() const { return reliability_; }
    void SetRELIABILITY(float v) { reliability_ = v; }
    const std::string& Section2() const { return section2_; }
    void SetSection2(const std::string& v) { section2_ = v; }
    const std::string& Section1() const { return section1_; }
    void SetSection1(const std::string& v) { section1_ = v; }
    const std::string& Label() const { return label_; }
    void SetLabel(const std::string& v) {
        label_ = v;
        TouchObjectModel();
    }

private:
    std::string label_, section1_, section2_;
    float reliability_ = 0;
};

class ColNode : public ObjCollection<CNode> {
public:
    // Adds the element under its Label; a duplicate shows "The following node already
    // exists: " and the label, and gives no object.
    Ptr AddClass(const Ptr& node);
    // A new node; a duplicate label throws std::invalid_argument.
    Ptr add(const std::string& label, double x = 0, double y = 0, double mv = 0,
            const std::string& comment = "");
    // Re-creates the node under the new name with its position, comment, link labels and
    // demands, then removes the old one (absent: std::out_of_range). TypeNode is not kept,
    // and the links keep naming the old node.
    void Rename(const std::string& oldName, const std::string& newName);
    bool Exists(const std::string& key) const;
    // Text keys are trimmed and upper-cased; absent keys and positions give a blank node.
    Ptr Item(const std::string& key) const { return FindOrBlank(UpperTrimKey(key)); }
    Ptr Item(int32_t position) const { return AtOrBlank(position); }
    void Remove(const std::string& key) { RemoveKey(UpperTrimKey(key)); }
    void Remove(int32_t position) { RemoveAt(position); }
};

class ColLink : public ObjCollection<CLink> {
public:
    Ptr AddClass(const Ptr& link);
    // A new link; a length of exactly 0 becomes 100. A duplicate label throws.
    Ptr add(const std::string& label, int32_t typeLink, float diameter = 0, float length = 0,
            float roughness = 0, float localLoss = 0, const std::string& comment = "",
            bool statusOpen = false, bool isCheckValve = false, bool isClosable = false);
    // Re-creates the link under the new name with its values (and its type), without end
    // nodes, then removes the old one (absent: std::out_of_range).
    void Rename(const std::string& oldName, const std::string& newName);
    bool Exists(const std::string& key) const;
    // Text keys are trimmed (case never matters).
    Ptr Item(const std::string& key) const { return FindOrBlank(TrimBlanks(key)); }
    Ptr Item(int32_t position) const { return AtOrBlank(position); }
    void Remove(const std::string& key) { RemoveKey(TrimBlanks(key)); }
    void Remove(int32_t position) { RemoveAt(position); }
};

class ColConnection : public ObjCollection<CConnection> {
public:
    Ptr AddClass(const Ptr& connection);
    // A new connection; a duplicate label throws std::invalid_argument.
    Ptr add(const std::string& label, const std::string& section1 = "", const std::string& section2 = "",
            float reliability = 0);
    Ptr Item(const std::string& key) const { return FindOrBlank(UpperTrimKey(key)); }
    Ptr Item(int32_t position) const { return AtOrBlank(position); }
    void Remove(const std::string& key) { RemoveKey(UpperTrimKey(key)); }
    void Remove(int32_t position) { RemoveAt(position); }
    // True when a connection's Label equals the key (cut at NUL, trimmed), case ignored.
    bool Exists(const std::string& key) const;

private:
    mutable uint64_t cacheGeneration_ = 0;
    mutable KeyedCollection<bool> labelCache_;
};

class CSection {
public:
    const std::string& Label() const { return label_; }
    void SetLabel(const std::string& v);  // trimmed, upper-cased
    float Length() const { return length_; }
    void SetLength(float v) { length_ = v; }
    int32_t NumConnections() const { return numConnections_; }
    void SetNumConnections(double v);  // rounded half to even
    ColLink& Links() { return links_.Get(); }
    ColConnection& Connections() { return connections_.Get(); }
    void SetConnections(std::shared_ptr<ColConnection> c) { connections_.Set(std::move(c)); }
    ColNode& Nodes() { return nodes_.Get(); }
    // KEEP-UNUSED: part of the section's interface; nothing calls it yet.
    void SetNodes(std::shared_ptr<ColNode> c) { nodes_.Set(std::move(c)); }
    // True when one of the section's nodes carries exactly this label (case counts).
    bool NodeExists(const std::string& name);
    float x() const { return x_; }
    // KEEP-UNUSED: part of the section's interface; nothing calls it yet.
    void Setx(float v) { x_ = v; }
    float y() const { return y_; }
    // KEEP-UNUSED: part of the section's interface; nothing calls it yet.
    void Sety(float v) { y_ = v; }

private:
    std::string label_;
    float length_ = 0;
    int32_t numConnections_ = 0;
    float x_ = 0, y_ = 0;
    LazyChild<ColNode> nodes_;
    LazyChild<ColLink> links_;
    LazyChild<ColConnection> connections_;
};

class ColSection : public ObjCollection<CSection> {
public:
    // Both show "The following section already exists: " and the label on a duplicate and
    // give no object.
    Ptr AddClass(const Ptr& section);
    Ptr add(const std::string& label);
    Ptr Item(const std::string& key) const { return FindOrBlank(UpperTrimKey(key)); }
    Ptr Item(int32_t position) const { return AtOrBlank(position); }
    void Remove(const std::string& key) { RemoveKey(UpperTrimKey(key)); }
    void Remove(int32_t position) { RemoveAt(position); }
    // The label of the first section (in order) whose NodeExists holds for the name; empty
    // when none does.
    std::string GetSectionName(const std::string& nodeName) const;
    // True when a section's Label equals the key (cut at NUL, trimmed), case ignored.
    bool Exists(const std::string& key) const;

private:
    void Refresh() const;
    // Look-up tables over the sections, rebuilt when the model changed since.
    mutable uint64_t cacheGeneration_ = 0;
    mutable KeyedCollection<std::pair<std::string, std::string>> nodeSection_;  // node -> {label, section}
    mutable KeyedCollection<bool> labels_;                                      // section labels
};

// The root. Only Sections, Connections, Nodes and Links are filled by the program; the
// other collections exist and stay empty.
class cModel {
public:
    ColSection& Sections() { return sections_.Get(); }
    void SetSections(std::shared_ptr<ColSection> c) { sections_.Set(std::move(c)); }
    ColConnection& Connections() { return connections_.Get(); }
    void SetConnections(std::shared_ptr<ColConnection> c) { connections_.Set(std::move(c)); }
    ColNode& Nodes() { return nodes_.Get(); }
    // KEEP-UNUSED: part of the model's interface; nothing calls it yet.
    void SetNodes(std::shared_ptr<ColNode> c) { nodes_.Set(std::move(c)); }
    ColTank& Tanks() { return tanks_.Get(); }
    ColLink& Links() { return links_.Get(); }
    // KEEP-UNUSED: part of the model's interface; nothing calls it yet.
    ColPump& Pumps() { return pumps_.Get(); }
    ColValve& Valves() { return valves_.Get(); }
    // KEEP-UNUSED: part of the model's interface; nothing calls it yet.
    ColCategory& Categories() { return categories_.Get(); }
    CPatterns& Patterns() { return patterns_.Get(); }
    // The control-rule collections belong to the control-rule checker, which creates them;
    // the model only holds them.
    std::shared_ptr<ColControl> Controls, FlushControls;

private:
    LazyChild<ColNode> nodes_;
    LazyChild<ColTank> tanks_;
    LazyChild<ColLink> links_;
    LazyChild<ColPump> pumps_, hydrants_;
    LazyChild<ColValve> valves_;
    LazyChild<ColCategory> categories_;
    LazyChild<CPatterns> patterns_;
    LazyChild<ColSection> sections_;
    LazyChild<ColConnection> connections_;
};

// The current object model; empty until BuildModel. Clearing the model resets it.
extern std::shared_ptr<cModel> Model;

// Replaces Model by a model built from the node and link arrays. Errors go up to the
// caller with Model partly built: a duplicate node or link name (std::invalid_argument),
// a link whose end node number is 0 (std::out_of_range).
void BuildModel();

}  // namespace pelmo
