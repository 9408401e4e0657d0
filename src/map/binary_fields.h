#pragma once
// Little-endian fields of the map's binary files (saved views and workspaces): 32-bit and
// 16-bit integers, Singles, Doubles and blank-padded text fields. The reader never reads
// past the end of its bytes: a field that does not fit throws TruncatedFile.
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

namespace pelmo {

// The signature at both ends of the map macro, workspace and results files.
inline constexpr int32_t kMapFileSignature = 0x2902473B;

struct TruncatedFile : std::runtime_error {
    TruncatedFile() : std::runtime_error("Input past end of file") {}
};

class FieldWriter {
public:
    template <class T>
    void Put(T value) {
        char b[sizeof(T)];
        std::memcpy(b, &value, sizeof(T));
        bytes_.append(b, sizeof(T));
    }
    void Long(int32_t v) { Put(v); }
    void Integer(int16_t v) { Put(v); }
    void Single(float v) { Put(v); }
    void Double(double v) { Put(v); }
    // The text cut or padded with blanks to the field's width.
    void Text(std::string_view text, std::size_t width) {
        std::string field(text.substr(0, std::min(text.size(), width)));
        field.resize(width, ' ');
        bytes_ += field;
    }
    const std::string& Bytes() const { return bytes_; }

private:
    std::string bytes_;
};

class FieldReader {
public:
    explicit FieldReader(std::string_view bytes) : bytes_(bytes) {}
    template <class T>
    T Get() {
        T v;
        std::memcpy(&v, Take(sizeof(T)), sizeof(T));
        return v;
    }
    int32_t Long() { return Get<int32_t>(); }
    int16_t Integer() { return Get<int16_t>(); }
    float Single() { return Get<float>(); }
    double Double() { return Get<double>(); }
    // A text field as stored (blanks and NULs included).
    std::string Text(std::size_t width) { return std::string(Take(width), width); }
    std::size_t Remaining() const { return bytes_.size() - at_; }
    bool AtEnd() const { return at_ >= bytes_.size(); }

private:
    const char* Take(std::size_t n) {
        if (n > bytes_.size() - at_) throw TruncatedFile();
        const char* p = bytes_.data() + at_;
        at_ += n;
        return p;
    }
    std::string_view bytes_;
    std::size_t at_ = 0;
};

// A text field's contents: cut at its first NUL, blanks trimmed at both ends.
std::string FieldText(const std::string& field);

}  // namespace pelmo
