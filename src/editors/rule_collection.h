#pragma once
// The object model's collection of control rules with a checker of its own, which finds a
// rule's form by searching its text for keywords and refuses in a message box titled with
// the product name.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/object_collections.h"

namespace pelmo {

class cModel;

class ColControl {
public:
    // Checks every rule in insertion order; 1223 when any was refused, else 0.
    int16_t check();
    // The result of the check of one text: 0 accepted (or empty), 1223 refused.
    int16_t CheckRule(const std::string& text);
    // "NODE old " and "TANK old " (ChangNodeName), "LINK old " (ChangLinkName): the first
    // occurrence of each in a rule takes the new name.
    void ChangNodeName(const std::string& oldName, const std::string& newName);
    void ChangLinkName(const std::string& oldName, const std::string& newName);

    std::shared_ptr<CControl> AddClass(std::shared_ptr<CControl> rule);
    std::shared_ptr<CControl> add(const std::string& text, const std::string& comment);
    // The rule at a position from 1, or by key; an empty rule when there is none.
    std::shared_ptr<CControl> Item(int32_t index) const;
    std::shared_ptr<CControl> Item(const std::string& key) const;
    int32_t Count() const { return int32_t(items_.size()); }
    // Rules are added without keys: a removal by key, or of a position that does not exist,
    // throws std::out_of_range.
    void Remove(int32_t index);
    void Remove(const std::string& key);
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

    // Raised for a text with no keyword of a known form: (1, message, rule text).
    std::function<void(int32_t, const std::string&, const std::string&)> WrongSyntax;

private:
    std::vector<std::shared_ptr<CControl>> items_;
};

// The model's two collections, each made on first request.
ColControl& ModelControls(cModel& model);
ColControl& ModelFlushControls(cModel& model);

}  // namespace pelmo
