#pragma once
// The clipboard format of a copied model: under the registered name "PELMO model" the
// clipboard holds one single-byte text made of a header of five lines, "<PELMO>", the model
// text (the fragment) and "</PELMO>", followed by ten zero bytes:
//
//   Version:1.0
//   StartPELMO:0000000107      where "<PELMO>" starts (the header's length)
//   EndPELMO:0000000139        the length of the whole text
//   StartFragment:0000000114   where the fragment starts
//   EndFragment:0000000131     where "</PELMO>" starts
//
// Offsets count characters from the first one of the text, ten digits with leading zeros;
// each header line ends with CR LF.
#include <cstdint>
#include <string>

namespace pelmo {

inline constexpr const char* kModelClipFormatName = "PELMO model";

// The format's identifier, 0 until the format is first used. The clipboard port knows
// formats by name, so the identifier only says that the format is in use.
extern int32_t ModelClipFormatId;
int32_t GetModelClipFormat();

// The clipboard text that wraps the fragment (without the zero bytes).
std::string WrapModelText(const std::string& fragment);
// The fragment held in clipboard bytes: the text up to the first zero byte, cut at the
// offsets of its first "StartFragment:" and "EndFragment:". Empty when a label is missing,
// its ten characters are not a number, either offset is below 1, the offsets run backwards
// or past the end of the text, or the bytes hold no zero byte at all: bytes from another
// program are never trusted to be well formed.
std::string FragmentFromClipBytes(const std::string& bytes);

// Puts the model text on the clipboard as its only content.
void PutModelOnClipboard(const std::string& text);
// The model text on the clipboard, or empty text when there is none.
std::string GetModelFromClipboard();

}  // namespace pelmo
