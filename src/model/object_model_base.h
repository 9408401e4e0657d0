#pragma once
// The keyed collection every collection class of the object model is built on. Elements
// are shared: the same element object may sit in several collections (a section's nodes
// are the very objects of the model's nodes) and lives while anyone holds it.
//
// What each class does with an absent key, a duplicate key or a key's case differs per
// class; the helpers here give the building blocks and the classes pick among them.
// Errors that a class lets go up to its caller are thrown: std::invalid_argument for a
// duplicate key, std::out_of_range for an absent key or position.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "model/keyed_collection.h"

namespace pelmo {

// A list of labels without keys (the end nodes of a link, the links of a node).
using LabelCollection = KeyedCollection<std::string>;

// A counter that every change of a label or of a collection of the object model raises,
// so that look-up tables built over the model know when they are stale.
uint64_t ObjectModelGeneration();
void TouchObjectModel();

// The duplicate-key message of the collections that report it themselves: the text and
// the key in a plain message box titled with the display name.
void ShowDuplicateMessage(const std::string& text, const std::string& key);

// Key forms: trimmed and upper-cased (most collections), and upper-cased, cut at the first
// NUL character and trimmed (pumps and tanks).
std::string UpperTrimKey(const std::string& key);
std::string CleanUpperKey(const std::string& key);

template <class E>
class ObjCollection {
public:
    using Ptr = std::shared_ptr<E>;

    int32_t Count() const { return items_.Count(); }

    // For-each iteration in insertion order.
    class Iterator {
    public:
        Iterator(const ObjCollection* c, int32_t pos) : c_(c), pos_(pos) {}
        const Ptr& operator*() const { return c_->items_.Item(pos_); }
        Iterator& operator++() {
            ++pos_;
            return *this;
        }
        bool operator!=(const Iterator& o) const { return pos_ != o.pos_; }

    private:
        const ObjCollection* c_;
        int32_t pos_;
    };
    Iterator begin() const { return Iterator(this, 1); }
    Iterator end() const { return Iterator(this, Count() + 1); }

protected:
    // Adds under the key (no key when empty); a key already present throws.
    Ptr AddKeyed(const Ptr& e, const std::string& key) {
        items_.Add(e, key);
        TouchObjectModel();
        return e;
    }
    // The same, but a failure shows text + shownKey and gives no object.
    Ptr AddOrReport(const Ptr& e, const std::string& key, const std::string& text,
                    const std::string& shownKey) {
        try {
            return AddKeyed(e, key);
        } catch (const std::exception&) {
            ShowDuplicateMessage(text, shownKey);
            return nullptr;
        }
    }
    // A new element filled by fill(element) and added as AddOrReport does; a failure of
    // fill (a value out of range) is reported the same way.
    template <class Fill>
    Ptr AddFilled(Fill&& fill, const std::string& key, const std::string& text, const std::string& shownKey) {
        auto e = std::make_shared<E>();
        try {
            fill(*e);
        } catch (const std::exception&) {
            ShowDuplicateMessage(text, shownKey);
            return nullptr;
        }
        return AddOrReport(e, key, text, shownKey);
    }
    // The element under the key or at the position, or a new blank element (not added).
    Ptr FindOrBlank(const std::string& key) const {
        if (items_.Exists(key)) return items_.Item(key);
        return std::make_shared<E>();
    }
    Ptr AtOrBlank(int32_t position) const {
        if (position >= 1 && position <= Count()) return items_.Item(position);
        return std::make_shared<E>();
    }
    // Strict forms: absent keys and positions throw std::out_of_range.
    Ptr Find(const std::string& key) const { return items_.Item(key); }
    Ptr At(int32_t position) const { return items_.Item(position); }
    bool Has(const std::string& key) const { return items_.Exists(key); }
    void RemoveKey(const std::string& key) {
        items_.Remove(key);
        TouchObjectModel();
    }
    void RemoveAt(int32_t position) {
        items_.Remove(position);
        TouchObjectModel();
    }

private:
    KeyedCollection<Ptr> items_;
};

// A child object created on its first read, replaceable by an assign (nullptr included:
// the next read then creates a fresh one).
template <class T>
class LazyChild {
public:
    T& Get() {
        if (!p_) p_ = std::make_shared<T>();
        return *p_;
    }
    void Set(std::shared_ptr<T> p) {
        p_ = std::move(p);
        TouchObjectModel();
    }

private:
    std::shared_ptr<T> p_;
};

}  // namespace pelmo
