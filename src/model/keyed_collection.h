#pragma once
// An ordered collection whose items may carry a text key, numbered from 1 in the order
// they were added. Keys are unique and found without regard to (ASCII) case. Asking for an
// absent position or key, or adding a key twice, throws: the caller decides what it means.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/text1252.h"

namespace pelmo {

template <class T>
class KeyedCollection {
public:
    int32_t Count() const { return int32_t(items_.size()); }
    bool Empty() const { return items_.empty(); }

    // Adds at the end; an empty key adds the item without a key.
    void Add(T item, const std::string& key = "") {
        if (!key.empty()) {
            std::string k = UCase(key);
            if (Positions().count(k)) throw std::invalid_argument("key is already in the collection: " + key);
            positions_.emplace(k, items_.size());
        }
        items_.push_back({key, std::move(item)});
    }

    // Position 1 .. Count.
    T& Item(int32_t position) { return items_.at(Slot(position)).item; }
    const T& Item(int32_t position) const { return items_.at(Slot(position)).item; }
    T& Item(const std::string& key) { return items_[Find(key)].item; }
    const T& Item(const std::string& key) const { return items_[Find(key)].item; }
    const std::string& Key(int32_t position) const { return items_.at(Slot(position)).key; }

    bool Exists(const std::string& key) const { return !key.empty() && Positions().count(UCase(key)) != 0; }

    void Remove(int32_t position) {
        items_.erase(items_.begin() + std::ptrdiff_t(Slot(position)));
        dirty_ = true;
    }
    void Remove(const std::string& key) {
        items_.erase(items_.begin() + std::ptrdiff_t(Find(key)));
        dirty_ = true;
    }
    void Clear() {
        items_.clear();
        positions_.clear();
        dirty_ = false;
    }

    // Items in order, for range-for loops.
    template <class F>
    void ForEach(F&& f) const {
        for (const Entry& e : items_) f(e.item);
    }

private:
    struct Entry {
        std::string key;
        T item;
    };

    std::size_t Slot(int32_t position) const {
        if (position < 1 || position > Count())
            throw std::out_of_range("collection position " + std::to_string(position) + " outside 1.." +
                                    std::to_string(Count()));
        return std::size_t(position - 1);
    }
    std::size_t Find(const std::string& key) const {
        auto it = Positions().find(UCase(key));
        if (key.empty() || it == positions_.end())
            throw std::out_of_range("key not in the collection: " + key);
        return it->second;
    }
    // Positions shift after a removal: the key map is rebuilt on the next look-up.
    const std::unordered_map<std::string, std::size_t>& Positions() const {
        if (dirty_) {
            positions_.clear();
            for (std::size_t i = 0; i < items_.size(); ++i)
                if (!items_[i].key.empty()) positions_.emplace(UCase(items_[i].key), i);
            dirty_ = false;
        }
        return positions_;
    }

    std::vector<Entry> items_;
    mutable std::unordered_map<std::string, std::size_t> positions_;
    mutable bool dirty_ = false;
};

}  // namespace pelmo
