#pragma once
// Word splitting and number reading for the engine's text inputs (settings file, rules):
// text after ";" is a comment; blanks, tabs and commas separate words; numbers always use
// a decimal point, whatever the locale.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qorsim {

std::vector<std::string> SplitWords(const std::string& line, bool commas_separate = true);
// The whole word as a number ("1.5", ".5", "-.25", "1E+07"); nothing when it is not one,
// and nothing with *beyond set when it is a number beyond a Double (1E999, or 1E-400: not 0
// yet read as 0), which its field could never hold.
std::optional<double> WordNumber(const std::string& word, bool* beyond = nullptr);
std::string Upper(std::string s);

// Finds names without regard to case (the byte-wise case mapping of UCase) among a list of
// names held elsewhere, in one flat table of their numbers: no copy of a name, no
// allocation per name.
class NameFinder {
public:
    // names(i) gives name i, for i in 0 .. count - 1; it must stay valid while Find is used.
    template <class Names>
    NameFinder(size_t count, const Names& names) {
        size_t size = 16;
        while (size < 2 * count) size *= 2;
        slots_.assign(size, -1);
        for (size_t i = 0; i < count; ++i) Insert(names(i), int(i), names);
    }
    // The number of the name, or -1.
    template <class Names>
    int Find(std::string_view name, const Names& names) const {
        for (size_t s = Hash(name) & (slots_.size() - 1);; s = (s + 1) & (slots_.size() - 1)) {
            const int i = slots_[s];
            if (i < 0 || Same(names(size_t(i)), name)) return i;
        }
    }
    // Numbers that share their name with an earlier one, in order.
    const std::vector<int>& Repeated() const { return repeated_; }

private:
    template <class Names>
    void Insert(std::string_view name, int index, const Names& names) {
        for (size_t s = Hash(name) & (slots_.size() - 1);; s = (s + 1) & (slots_.size() - 1)) {
            const int i = slots_[s];
            if (i < 0) {
                slots_[s] = index;
                return;
            }
            if (Same(names(size_t(i)), name)) {
                repeated_.push_back(index);
                return;
            }
        }
    }
    static size_t Hash(std::string_view name);
    static bool Same(std::string_view a, std::string_view b);
    std::vector<int> slots_;
    std::vector<int> repeated_;
};

}  // namespace qorsim
