#pragma once
// What a printed PDF file holds, for the window tests that print to the PDF printer: its
// drawing streams inflated, and the text it shows, line by line, through the fonts' own
// character maps. Enough for the files Qt's PDF writer makes; not a general PDF reader.
#include <QByteArray>
#include <cstdint>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace pelmo::test {

// Every stream of the file; one compressed with FlateDecode inflated (Qt's own inflater,
// which takes the data behind a four-byte length it grows from).
inline std::vector<std::string> PdfStreams(const std::string& pdf) {
    std::vector<std::string> streams;
    for (std::size_t at = pdf.find("stream"); at != std::string::npos; at = pdf.find("stream", at + 6)) {
        if (at >= 3 && pdf.compare(at - 3, 3, "end") == 0) continue;
        std::size_t begin = at + 6;
        if (pdf.compare(begin, 2, "\r\n") == 0)
            begin += 2;
        else if (pdf[begin] == '\n')
            begin += 1;
        else
            continue;
        const std::size_t end = pdf.find("endstream", begin);
        if (end == std::string::npos) break;
        std::string data = pdf.substr(begin, end - begin);
        const std::size_t dict = pdf.rfind("<<", at);
        if (dict != std::string::npos &&
            pdf.substr(dict, at - dict).find("/FlateDecode") != std::string::npos) {
            const uint32_t guess = uint32_t(data.size() * 8 + 64);
            QByteArray packed;
            for (int shift : {24, 16, 8, 0}) packed.append(char((guess >> shift) & 0xFF));
            packed.append(data.data(), qsizetype(data.size()));
            const QByteArray inflated = qUncompress(packed);
            data.assign(inflated.constData(), std::size_t(inflated.size()));
        }
        streams.push_back(std::move(data));
        at = end;
    }
    return streams;
}

namespace pdf_detail {

inline void AppendUtf8(std::string& out, uint32_t c) {
    // The ligatures a font may draw for "fi", "fl" ... read as their letters; Qt's writer maps
    // the blank's glyph to a tab.
    switch (c) {
        case 0x09:
            out += ' ';
            return;
        case 0xFB00:
            out += "ff";
            return;
        case 0xFB01:
            out += "fi";
            return;
        case 0xFB02:
            out += "fl";
            return;
        case 0xFB03:
            out += "ffi";
            return;
        case 0xFB04:
            out += "ffl";
            return;
        default:
            break;
    }
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

inline uint32_t Hex(const std::string& digits) {
    return uint32_t(std::stoul(digits.empty() ? "0" : digits, nullptr, 16));
}

// A ToUnicode map: bfchar pairs and bfrange lines, with a start value or a list.
inline std::map<uint32_t, uint32_t> CharacterMap(const std::string& cmap) {
    std::map<uint32_t, uint32_t> map;
    static const std::regex range(R"(<([0-9A-Fa-f]+)>\s*<([0-9A-Fa-f]+)>\s*(<([0-9A-Fa-f]+)>|\[([^\]]*)\]))");
    static const std::regex pair(R"(<([0-9A-Fa-f]+)>\s*<([0-9A-Fa-f]+)>)");
    static const std::regex code("<([0-9A-Fa-f]+)>");
    for (std::size_t at = cmap.find("beginbfrange"); at != std::string::npos;
         at = cmap.find("beginbfrange", at + 1)) {
        const std::string block = cmap.substr(at, cmap.find("endbfrange", at) - at);
        for (std::sregex_iterator m(block.begin(), block.end(), range), e; m != e; ++m) {
            const uint32_t first = Hex((*m)[1]), last = Hex((*m)[2]);
            if ((*m)[4].matched) {
                for (uint32_t c = first; c <= last; ++c) map[c] = Hex((*m)[4]) + (c - first);
            } else {
                const std::string list = (*m)[5];
                uint32_t c = first;
                for (std::sregex_iterator v(list.begin(), list.end(), code); v != e && c <= last; ++v, ++c)
                    map[c] = Hex((*v)[1]);
            }
        }
    }
    for (std::size_t at = cmap.find("beginbfchar"); at != std::string::npos;
         at = cmap.find("beginbfchar", at + 1)) {
        const std::string block = cmap.substr(at, cmap.find("endbfchar", at) - at);
        for (std::sregex_iterator m(block.begin(), block.end(), pair), e; m != e; ++m)
            map[Hex((*m)[1])] = Hex((*m)[2]);
    }
    return map;
}

// The text of object `number` ("N 0 obj" up to "endobj").
inline std::string Object(const std::string& pdf, const std::string& number) {
    const std::string start = number + " 0 obj";
    for (std::size_t at = pdf.find(start); at != std::string::npos; at = pdf.find(start, at + 1))
        if (at == 0 || pdf[at - 1] == '\n' || pdf[at - 1] == '\r')
            return pdf.substr(at, pdf.find("endobj", at) - at);
    return "";
}

}  // namespace pdf_detail

// The texts the file draws, one line per text object, in the order drawn.
inline std::vector<std::string> PdfTextLines(const std::string& pdf) {
    using namespace pdf_detail;
    // Font resource names to their character maps.
    std::map<std::string, std::map<uint32_t, uint32_t>> fonts;
    static const std::regex resource(R"(/(F\w+)\s+(\d+)\s+0\s+R)");
    static const std::regex toUnicode(R"(/ToUnicode\s+(\d+)\s+0\s+R)");
    for (std::size_t at = pdf.find("/Font"); at != std::string::npos; at = pdf.find("/Font", at + 1)) {
        const std::size_t open = pdf.find_first_not_of(" \r\n", at + 5);
        if (open == std::string::npos || pdf.compare(open, 2, "<<") != 0) continue;
        const std::string dict = pdf.substr(open, pdf.find(">>", open) - open);
        for (std::sregex_iterator m(dict.begin(), dict.end(), resource), e; m != e; ++m) {
            std::smatch map;
            const std::string font = Object(pdf, (*m)[2]);
            if (!std::regex_search(font, map, toUnicode)) continue;
            const std::vector<std::string> streams = PdfStreams(Object(pdf, map[1]) + "endobj");
            if (!streams.empty()) fonts[(*m)[1]] = CharacterMap(streams.front());
        }
    }
    std::vector<std::string> lines;
    static const std::regex token(R"(/(F\w+)\s+[\d.]+\s+Tf|<([0-9A-Fa-f]+)>|\bBT\b|\bET\b)");
    for (const std::string& stream : PdfStreams(pdf)) {
        if (stream.find("BT") == std::string::npos) continue;
        const std::map<uint32_t, uint32_t>* font = nullptr;
        std::string line;
        bool inText = false;
        for (std::sregex_iterator m(stream.begin(), stream.end(), token), e; m != e; ++m) {
            const std::string whole = (*m)[0];
            if (whole == "BT") {
                inText = true;
                line.clear();
            } else if (whole == "ET") {
                if (inText) lines.push_back(line);
                inText = false;
            } else if ((*m)[1].matched) {
                auto it = fonts.find((*m)[1]);
                font = it == fonts.end() ? nullptr : &it->second;
            } else if (inText && font) {
                const std::string hex = (*m)[2];
                for (std::size_t i = 0; i + 4 <= hex.size(); i += 4) {
                    auto c = font->find(Hex(hex.substr(i, 4)));
                    if (c != font->end()) AppendUtf8(line, c->second);
                }
            }
        }
    }
    return lines;
}

}  // namespace pelmo::test
