/*
 * Wraps a model text in a header of character offsets to go on the clipboard, and cuts it out
 * again by those offsets. Copying and pasting mirror each other: the zero bytes appended when
 * storing are what the reading side needs to find the end of the text. Bytes that do not fit the
 * layout give an empty string, not an error.
 */
#include "files/model_clip.h"

#include <cstdio>
#include <cstring>

#include "platform/clipboard.h"

namespace pelmo {

int32_t ModelClipFormatId = 0;

namespace {
constexpr const char* kOpen = "<PELMO>";
constexpr const char* kClose = "</PELMO>";
constexpr std::size_t kZeroFill = 10;

// Padding to ten digits keeps the header's length independent of the values, so the offsets can be
// computed before the header is written.
std::string Offset(std::size_t value) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%010zu", value);
    return buf;
}

// The ten characters after the first occurrence of label, as a number; -1 when the label
// is missing or they are not ten digits.
long long ReadOffset(const std::string& text, const char* label) {
    std::size_t at = text.find(label);
    if (at == std::string::npos) return -1;
    at += std::strlen(label);
    if (text.size() - at < 10) return -1;
    // Ten digits give at most 9999999999, which a long long holds without overflow.
    long long value = 0;
    for (std::size_t i = at; i < at + 10; ++i) {
        if (text[i] < '0' || text[i] > '9') return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}
}  // namespace

int32_t GetModelClipFormat() {
    if (ModelClipFormatId == 0) ModelClipFormatId = 1;
    return ModelClipFormatId;
}

std::string WrapModelText(const std::string& fragment) {
    // The header has a fixed length: five labels with ten digits each.
    const std::size_t header = std::strlen("Version:1.0\r\n") + std::strlen("StartPELMO:\r\n") +
                               std::strlen("EndPELMO:\r\n") + std::strlen("StartFragment:\r\n") +
                               std::strlen("EndFragment:\r\n") + 4 * 10;
    // With a fragment of 17 characters: header 67 + 40 = 107, fragment from 107 + 7 = 114 to 131,
    // total 131 + 8 = 139.
    const std::size_t total = header + std::strlen(kOpen) + fragment.size() + std::strlen(kClose);
    std::string text = "Version:1.0\r\n";
    text += "StartPELMO:" + Offset(header) + "\r\n";
    text += "EndPELMO:" + Offset(total) + "\r\n";
    text += "StartFragment:" + Offset(header + std::strlen(kOpen)) + "\r\n";
    text += "EndFragment:" + Offset(header + std::strlen(kOpen) + fragment.size()) + "\r\n";
    text += kOpen;
    text += fragment;
    text += kClose;
    return text;
}

std::string FragmentFromClipBytes(const std::string& bytes) {
    const std::size_t zero = bytes.find('\0');
    if (zero == std::string::npos) return "";
    const std::string text = bytes.substr(0, zero);
    // The header precedes the fragment, so a label repeated inside the model text is not the one
    // found.
    const long long start = ReadOffset(text, "StartFragment:");
    const long long end = ReadOffset(text, "EndFragment:");
    // A failed ReadOffset gives -1 and ends here too; equal offsets pass and give an empty
    // fragment.
    if (start < 1 || end < 1 || end < start || end > static_cast<long long>(text.size())) return "";
    return text.substr(std::size_t(start), std::size_t(end - start));
}

void PutModelOnClipboard(const std::string& text) {
    if (GetModelClipFormat() == 0) return;
    Clipboard().SetFormatData(kModelClipFormatName, WrapModelText(text) + std::string(kZeroFill, '\0'));
}

std::string GetModelFromClipboard() {
    if (GetModelClipFormat() == 0) return "";
    std::string bytes;
    if (!Clipboard().GetFormatData(kModelClipFormatName, bytes)) return "";
    return FragmentFromClipBytes(bytes);
}

}  // namespace pelmo
