#include "files/bas_checks.h"

#include <stdexcept>

#include "files/section_io.h"
#include "model/conversions.h"
#include "platform/text1252.h"
#include "platform/ui_port.h"
#include "resources/string_table.h"

namespace pelmo {

namespace {

const std::string& Word(const VArray<std::string>& words, int32_t i) {
    static const std::string kNone;
    return words.InRange(i) ? words.Storage()[std::size_t(i - words.LBound())] : kNone;
}

// True when the word is a number other than 0 (its value in *value).
bool NonZeroNumber(const VArray<std::string>& words, int32_t i, double* value = nullptr) {
    double v = 0;
    try {
        const bool nonZero = ParseRegionalNumber(Word(words, i), v) && v != 0;
        if (value) *value = v;
        return nonZero;
    } catch (const std::exception&) {
        return false;
    }
}

bool SameEnds(const VArray<std::string>& words) {
    return EqualsNoCase(Word(words, 2), Word(words, 3));
}

}  // namespace

int32_t CheckPipeFields(const VArray<std::string>& words, int32_t count, double* numbers, bool* read) {
    if (read) *read = false;
    if (count < 3) return 0;
    if (SameEnds(words)) return 1;
    for (int32_t i = 4; i <= 6; ++i)
        if (!NonZeroNumber(words, i, numbers ? numbers + (i - 4) : nullptr)) return 1;
    if (read) *read = numbers != nullptr;
    return 0;
}

int32_t CheckLinkFields(const VArray<std::string>& words, int32_t count) {
    if (count < 3) return 0;
    if (SameEnds(words)) return 1;
    return NonZeroNumber(words, 4) ? 0 : 1;
}

int32_t ValveKindOfWord(const std::string& word) {
    static const char* const kWords[] = {"PRV", "PSV", "PBV", "FCV", "TCV"};
    for (int32_t k = 0; k < 5; ++k)
        if (EqualsNoCase(word, kWords[k])) return k + 4;
    return 0;
}

int32_t CheckValveFields(const VArray<std::string>& words, int32_t count) {
    if (count < 3) return 0;
    if (SameEnds(words)) return 1;
    if (!NonZeroNumber(words, 4)) return 1;
    return ValveKindOfWord(Word(words, 5)) ? 0 : 1;
}

void ShowBasSectionError(int16_t section, const VArray<std::string>& words) {
    static const char* const kSections[] = {"",      "CONSUMP", "TITLES", "TANKS",
                                            "PIPES", "PUMPS",   "VALVES", "HYDRANT"};
    std::string sectionWord = section >= 1 && section <= 7 ? kSections[section] : "";
    Ui().SetMousePointer(vbDefault);
    MsgBox(Str(1678) + " 16 " + Str(1679) + "\r\n" + Str(1680) + " " + sectionWord + "\r\n" + Str(1681) +
               " " + Word(words, 1) + "\r\n" + Str(1682),
           vbExclamation, Str(1683));
    Ui().SetMousePointer(vbHourglass);
}

}  // namespace pelmo
