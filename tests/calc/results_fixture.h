/*
 * Serialises a tiny network into one string of bytes: header, names, element tables, time-step
 * records, statistics and a closing signature, appended in a fixed order that a reader must
 * follow. The fields are plain data and are written as they stand, with no check of one against
 * another, so a test can make counts and tables disagree. The string can go to disk as it is, or
 * be patched first by overwriting four bytes at a known offset, which leaves its length unchanged.
 */
#pragma once
// A results file built by hand for the reader's tests: every step value is coded by step,
// quantity and element (nodes 10000 k + 100 q + n, links 10000 k + 100 q + 50 + l), so
// that any offset or ordering error shows as a wrong code. Fields can be changed before the
// bytes are made, and the bytes afterwards, for the tables of bad files.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/test_env.h"

namespace pelmo::test {

struct ResultsFixture {
    // The signature is held twice, for the head and the tail of the file, so a test can spoil one
    // and leave the other right.
    int32_t signature = 0x2902473B, trailerSignature = 0x2902473B, version = 800;
    int32_t qualflag = 0, traceNode = 0, unitSystem = 3, formula = 1, iterations = 40, segments = 100;
    int32_t warning = 0;
    float start = 0, step = 1, duration = 2, hydraulicStep = 1;
    float accuracy = 0.01f, travelTime = 60, density = 1, viscosity = 1.31e-6f, diffusivity = 1.2e-9f;
    std::string timeUnit = "HOUR", chemical, qualityUnit = "mg/l";
    std::string proFile = "TINY.PRO", xyFile = "TINY.XY", conFile = "TINY.CON", phfFile = "TINY.PHF",
                hbiFile = "TINY.HBI";
    std::vector<std::string> titles = {"Tiny results", "second line"};
    std::vector<std::string> nodes = {"J1", "J2", "R1"};
    // Written as given, unlike the node and link counts, which come from the sizes of the name
    // lists. Adding a tank means changing this and the tank vectors together.
    int32_t tanks = 1;
    std::vector<std::string> links = {"P1", "PU1"};
    int32_t pumps = 1, hydrants = 0, valves = 0;
    // Node numbers count from 1: the first link joins J1 to J2, the second R1 to J1. A link added
    // to the names needs an entry in each of these link vectors too, or what follows shifts.
    std::vector<int32_t> node1 = {1, 3}, node2 = {2, 1}, kinds = {1, 2};
    std::vector<float> lengths = {500, 0}, diameters = {200, 0}, roughness = {0.1f, 0},
                       localLosses = {0.5f, 0}, bulk = {-0.5f, -0.6f}, wall = {-0.1f, -0.2f};
    std::vector<int32_t> tankNodes = {3};
    std::vector<float> tankDiameters = {0}, tankMin = {10}, tankMax = {30}, tankMinVolumes = {5},
                       tankReactions = {-0.3f};
    std::vector<std::string> pumpCurves = {"12"}, hydrantCurves;
    // Not derived from the duration: start 0, step 1 and duration 2 give the steps 0, 1 and 2,
    // hence 3. Another number makes the file disagree with its header.
    int32_t records = 3;  // time-step records written
    std::vector<float> statistics = std::vector<float>(38, 0.0f);
    // Values of (step, quantity, element) in place of the codes, where set.
    std::function<float(int, int, int)> nodeValue, linkValue;

    // Steps count from 0, quantities and elements from 1: the last node value of the default file
    // is 10000*2 + 100*14 + 3 = 21403. A float holds whole numbers of this size exactly, so tests
    // can compare for equality.
    static float NodeCode(int k, int q, int n) { return float(10000 * k + 100 * q + n); }
    static float LinkCode(int k, int q, int l) { return float(10000 * k + 100 * q + 50 + l); }

    static void Long(std::string& b, int32_t v) { b.append(reinterpret_cast<const char*>(&v), 4); }
    static void Single(std::string& b, float v) { b.append(reinterpret_cast<const char*>(&v), 4); }
    // Fixed-width field: longer text is cut at w bytes, shorter text is filled with blanks, and no
    // terminating zero is written.
    static void Text(std::string& b, const std::string& t, std::size_t w) {
        std::string f = t.substr(0, std::min(t.size(), w));
        f.resize(w, ' ');
        b += f;
    }

    std::string Bytes() const {
        std::string b;
        const int32_t N = int32_t(nodes.size()), L = int32_t(links.size());
        // The default header has fixed offsets: signature at 0, version at 4, node count at 8.
        Long(b, signature), Long(b, version);
        for (int32_t v : {N, tanks, L, pumps, hydrants, valves, qualflag, traceNode, unitSystem, formula,
                          iterations, segments})
            Long(b, v);
        Single(b, start), Single(b, step), Single(b, 0), Single(b, duration), Single(b, hydraulicStep);
        Long(b, 0);
        for (float v : {accuracy, travelTime, density, viscosity, diffusivity}) Single(b, v);
        for (int i = 0; i < 8; ++i) Text(b, i < int(titles.size()) ? titles[size_t(i)] : "", 80);
        Text(b, "title zero", 80);
        Text(b, "Project title", 80);
        for (const std::string* t : {&proFile, &xyFile, &conFile, &phfFile, &hbiFile}) Text(b, *t, 80);
        Text(b, chemical, 16), Text(b, qualityUnit, 4), Text(b, timeUnit, 4);
        for (const auto& n : nodes) Text(b, n, 16);
        for (const auto& l : links) Text(b, l, 16);
        for (const auto* a : {&node1, &node2, &kinds})
            for (int32_t v : *a) Long(b, v);
        for (const auto* a : {&lengths, &diameters, &roughness, &localLosses, &bulk, &wall})
            for (float v : *a) Single(b, v);
        for (int32_t v : tankNodes) Long(b, v);
        for (const auto* a : {&tankDiameters, &tankMin, &tankMax, &tankMinVolumes, &tankReactions})
            for (float v : *a) Single(b, v);
        for (const auto& t : pumpCurves) Text(b, t, 16);
        for (const auto& t : hydrantCurves) Text(b, t, 16);
        for (int k = 0; k < records; ++k) {
            // With 3 nodes and 2 links a record is 14*3 + 7*2 = 56 values, or 224 bytes, nodes
            // before links and each quantity complete before the next.
            for (int q = 1; q <= 14; ++q)
                for (int n = 1; n <= N; ++n) Single(b, nodeValue ? nodeValue(k, q, n) : NodeCode(k, q, n));
            for (int q = 1; q <= 7; ++q)
                for (int l = 1; l <= L; ++l) Single(b, linkValue ? linkValue(k, q, l) : LinkCode(k, q, l));
        }
        for (float v : statistics) Single(b, v);
        Long(b, warning), Long(b, trailerSignature);
        return b;
    }
    void Write(const std::filesystem::path& path) const { WriteFileBytes(path, Bytes()); }
};

// A long or single placed into bytes at a 0-based offset.
inline void PutLong(std::string& bytes, std::size_t offset, int32_t v) {
    // The caller must keep offset + 4 within the string, since memcpy checks no bounds. Copying
    // bytes also allows an offset that is not a multiple of four.
    std::memcpy(bytes.data() + offset, &v, 4);
}
inline void PutSingle(std::string& bytes, std::size_t offset, float v) {
    std::memcpy(bytes.data() + offset, &v, 4);
}

}  // namespace pelmo::test
