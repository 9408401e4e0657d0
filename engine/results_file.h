#pragma once
// The results file (.OUT) the workbench opens: header, element section, one record per
// report time, statistics and trailer, little-endian. The file is written under a
// temporary name and takes its own name only when complete, so that a failed run never
// leaves a results file behind. Also the hydraulics file (.HBI) of the engine.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/network.h"
#include "engine/simulation.h"

namespace qorsim {

inline constexpr int32_t kOutSignature = 0x2902473B;
inline constexpr int32_t kOutVersion = 800;

struct OutHeader {
    int32_t formula = 1, trials = 40, segments = 100;
    float start = 0, step = 1, duration = 0, hydraulic_step = 1;  // in the time unit
    float accuracy = 0.01f, minimum_travel = 0, density = 1, viscosity = 1.31e-6f, diffusivity = 1.21e-9f;
    std::string title0, project_title, project_file, xy_file, con_file, phf_file, hbi_file;
    std::string time_unit = "HOUR";
    double head_factor = 1;  // tank levels in the element section
};

// The time unit of the report step: HOUR from an hour up, MIN from a minute, else SEC;
// gives the word and the unit's length in seconds.
void ChooseTimeUnit(int64_t report_step, std::string* word, double* seconds);

class OutWriter {
public:
    ~OutWriter();
    bool Open(const std::string& path, const Network& net, const OutHeader& header);
    bool Record(const std::vector<float>& values);
    // Statistics and trailer, then the file takes its name.
    bool Finish(bool warnings);
    // Removes the unfinished file.
    void Abort();
    int Records() const { return records_; }

private:
    bool Put(const void* data, size_t n);
    std::FILE* f_ = nullptr;
    std::string path_, temp_;
    int nodes_ = 0, links_ = 0, records_ = 0;
    std::vector<float> stats_;
};

class HbiWriter {
public:
    ~HbiWriter();
    bool Open(const std::string& path, const Network& net, const EngineSettings& s);
    bool State(const HydraulicState& state);
    bool Finish();
    void Abort();

private:
    std::FILE* f_ = nullptr;
    std::string path_, temp_;
    int32_t count_ = 0;
    long count_pos_ = 0;
    std::vector<float> buf_;
};

}  // namespace qorsim
