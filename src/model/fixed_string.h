#pragma once
// Fixed-width text fields of the stored records (names of 16 characters, comments of 80,
// pattern numbers of 3 ...): a stored value is left-aligned, padded with blanks and cut at
// the width, so reading a field gives its full width and every comparison trims it first.
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/bytes8.h"

namespace pelmo {

// The text without leading and trailing blanks (only code 32 counts, as for the stored fields).
inline std::string_view TrimBlanksView(std::string_view text) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    while (begin < end && *begin == ' ') ++begin;
    while (end > begin && end[-1] == ' ') --end;
    return std::string_view(begin, std::size_t(end - begin));
}
inline std::string TrimBlanks(std::string_view text) {
    return std::string(TrimBlanksView(text));
}

template <std::size_t N>
class FixedString {
public:
    static constexpr std::size_t kWidth = N;
    // A field no wider than a string object keeps its characters in place: never larger than
    // the string, and no allocation per name (tens of thousands of link end names a project).
    // Wider fields (comments) are mostly blank: one pointer, owning nothing while blank, so
    // that the records (five consumption categories a node) stay small to make and fill.
    static constexpr bool kInline = N <= sizeof(std::string);

    // A wide blank field holds no text of its own until it is set, so that arrays of records
    // are made without a string per field; it reads as the full width of blanks all the same.
    FixedString() {
        // Byte by byte rather than one fill: the record's constructor can then join the blanks
        // of neighbouring narrow fields into a few wide stores.
        if constexpr (kInline)
            for (std::size_t i = 0; i < N; ++i) text_.chars[i] = ' ';
    }
    FixedString(std::string_view text) { Set(text); }    // NOLINT: stores like an assignment
    FixedString(const std::string& text) { Set(text); }  // NOLINT
    FixedString(const char* text) { Set(text); }         // NOLINT
    template <std::size_t M>
    FixedString(const FixedString<M>& other) {  // NOLINT: a field copied into a field of another width
        Set(other.str());
    }

    FixedString& operator=(std::string_view text) {
        Set(text);
        return *this;
    }
    FixedString& operator=(const std::string& text) { return *this = std::string_view(text); }
    FixedString& operator=(const char* text) { return *this = std::string_view(text); }
    template <std::size_t M>
    FixedString& operator=(const FixedString<M>& other) {
        Set(other.str());
        return *this;
    }

    // The full field, trailing blanks included; a view into the field itself, valid while the
    // field lives unchanged.
    std::string_view str() const {
        if constexpr (kInline)
            return {text_.chars, N};
        else
            return text_.Get() ? std::string_view(text_.Get(), N) : std::string_view(Blank());
    }
    operator std::string_view() const { return str(); }  // NOLINT: reads like the field itself
    // The field without leading and trailing blanks: the form every comparison uses.
    std::string Trimmed() const { return TrimBlanks(str()); }

    bool operator==(const FixedString& other) const { return str() == other.str(); }

    // Heap bytes the field owns: none when held in place or while blank.
    std::size_t HeapBytes() const {
        if constexpr (kInline)
            return 0;
        else
            return text_.Get() ? N : 0;
    }

private:
    void Set(std::string_view text) {
        text = text.substr(0, N);
        if constexpr (kInline) {
            // Made whole aside (the text may be this field's own), then stored at the fixed
            // width: only the copy of the text has a length unknown here.
            char field[N];
            std::memset(field, ' ', N);
            CopyShort(field, text.data(), text.size());
            std::memcpy(text_.chars, field, N);
        } else {
            SetString(text);
        }
    }
    // n bytes (n up to N, at most 32) in overlapping words, not a call of a copy of any length:
    // names and pattern numbers are set tens of thousands of times a file.
    static void CopyShort(char* to, const char* from, std::size_t n) {
        static_assert(N <= 32);
        if (n >= 8) {
            bytes8::Store8(to, bytes8::Load8(from));
            if (n > 16) bytes8::Store8(to + 8, bytes8::Load8(from + 8));
            if (n > 24) bytes8::Store8(to + 16, bytes8::Load8(from + 16));
            bytes8::Store8(to + n - 8, bytes8::Load8(from + n - 8));
        } else if (n >= 4) {
            bytes8::Store4(to, bytes8::Load4(from));
            bytes8::Store4(to + n - 4, bytes8::Load4(from + n - 4));
        } else if (n > 0) {
            // 1 to 3 bytes: the first, then the last two (the same ones for fewer).
            to[0] = from[0];
            if (n > 1) {
                to[1] = from[1];
                to[n - 1] = from[n - 1];
            }
        }
    }
    void SetString(std::string_view text) {
        for (const char c : text)
            if (c != ' ') {
                // The full width made once (one allocation), then filled in place; the text
                // may be this field's own.
                if (!text_.Get()) {
                    // A blank field: its text is no view into it.
                    char* field = new char[N];
                    std::memcpy(field, text.data(), text.size());
                    std::memset(field + text.size(), ' ', N - text.size());
                    text_.Reset(field);
                    return;
                }
                std::memmove(text_.Get(), text.data(), text.size());
                std::memset(text_.Get() + text.size(), ' ', N - text.size());
                return;
            }
        text_.Reset(nullptr);  // blank: read as the blank field
    }
    static const std::string& Blank() {
        static const std::string blank(N, ' ');
        return blank;
    }
    struct Chars {
        char chars[N];
    };
    // The N characters of a wide field that is not blank, on the heap; none while blank.
    class Owned {
    public:
        Owned() = default;
        Owned(const Owned& other) : text_(Copy(other.Get())) {}
        Owned(Owned&&) noexcept = default;
        Owned& operator=(const Owned& other) {
            if (this != &other) text_.reset(Copy(other.Get()));
            return *this;
        }
        Owned& operator=(Owned&&) noexcept = default;
        char* Get() const { return text_.get(); }
        void Reset(char* text) { text_.reset(text); }

    private:
        static char* Copy(const char* from) {
            if (!from) return nullptr;
            char* to = new char[N];
            std::memcpy(to, from, N);
            return to;
        }
        std::unique_ptr<char[]> text_;
    };
    std::conditional_t<kInline, Chars, Owned> text_;
};

}  // namespace pelmo
