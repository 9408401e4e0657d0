#pragma once
// The results file (.OUT) the workbench opens: header, element section, one record per
// report time, statistics and trailer, little-endian. The file is written under a
// temporary name and takes its own name only when complete, so that a failed run never
// leaves a results file behind. Also the hydraulics file (.HBI) of the engine.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/file_access.h"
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

// The lowest and highest value of a block of the results file, the block given in pieces:
// eight lanes, value i of the block taken by lane i % 8 (lane 0 past the last whole eight),
// so that the extremes come out as from the whole block at once, down to which of two equal
// values (0 and -0) stands. NaN values are passed over.
struct RangeLanes {
    float lo[8], hi[8];
    void Start(float low, float high);
    // Values first .. first+count-1 of a block of `size` values.
    void Take(const float* x, size_t first, size_t count, size_t size);
    void Finish(float* low, float* high) const;
};

// Writes the bytes of a file at their places through a buffer that holds a stretch of the
// file from a boundary of kWindow bytes: what is complete goes out in whole windows at their
// boundaries. Many small writes at odd places cost the system far more than fewer large
// aligned ones, which the page cache fills with large pages.
class WriteWindows {
public:
    static constexpr size_t kWindow = 65536;
    // The longest stretch held past a window: a record or state up to this size is held
    // whole until it is complete; a longer one is written piece by piece at once, in pieces
    // large enough that holding it would save the system little and cost its size in memory.
    static constexpr size_t kLongestHeld = kWindow;
    // The file's bytes from `from` on go through here (those before are written already),
    // held up to `span` bytes past the window that holds the first byte not yet written; a
    // span of 0 holds nothing (each Put is written at once).
    bool Start(std::FILE* f, long long from, size_t span);
    // n bytes for their place `at`, in the stretch held (false, errno EINVAL, past it), or
    // written at once when nothing is held.
    bool Put(long long at, const void* data, size_t n);
    // Whether stretches are held (a span above 0).
    bool Holds() const { return buffer_ != nullptr; }
    // The room for n bytes at `at` in the stretch held, or null (then Put them).
    char* Room(long long at, size_t n);
    // Every byte before `upto` is final: the whole windows among them are written (with
    // `all`, every byte before `upto`).
    bool Complete(long long upto, bool all = false);

private:
    std::FILE* f_ = nullptr;
    std::unique_ptr<char[]> buffer_;
    size_t size_ = 0, span_ = 0;
    long long base_ = 0;       // the file's place of the buffer's first byte (a window's)
    long long held_from_ = 0;  // the first byte not yet written
};

class OutWriter final : public RecordPieces {
public:
    ~OutWriter();
    // Begins the file under a temporary name. An old file under `path` goes now, whatever
    // follows: the new one is written over it when it can be.
    bool Open(const std::string& path, const Network& net, const OutHeader& header);
    // The records, piece by piece; each piece goes to its place in the file at once.
    bool Piece(size_t at, const float* values, size_t count) override;
    // A record the file's buffer holds whole is made there.
    float* Room(size_t at, size_t count) override;
    bool Done(int k, int64_t time) override;
    // A block the same in every record takes its range from the first record alone.
    void Constant(size_t at, size_t count) override;
    // Statistics and trailer, and the file closed, still under its temporary name; false, with
    // the file gone, when they could not be written.
    bool Finish(bool warnings);
    // The finished file takes its name: once the run has told its outcome, so that a run that
    // could not leaves no results file that looks whole.
    bool Commit();
    // Removes the file, unfinished or not yet committed.
    void Abort();
    // Why the last write failed ("No space left on device", "File too large"), or "".
    const std::string& Failure() const { return failure_; }

private:
    bool Put(const void* data, size_t n);
    bool PutHeld();     // writes held_ and lets its memory go
    std::string held_;  // the header and element section while they are made
    std::FILE* f_ = nullptr;
    std::string path_, temp_, failure_;
    int nodes_ = 0, links_ = 0;
    long long record_at_ = 0;  // where the record being written begins
    WriteWindows windows_;
    bool in_record_ = false;
    bool closed_ = false;  // finished, under the temporary name
    std::vector<float> stats_;
    RangeLanes lanes_[19];  // of the blocks with statistics, in the record being written
    bool constant_[19] = {};
    bool any_record_ = false;  // a record is complete
};

// The hydraulics file's version, the status a link has before any record gives one, and the
// part of a record before its heads (t0, t1, S and C), for its writer and its reader.
constexpr int32_t kHbiVersion = 2;
constexpr float kHbiOpen = 3.0f;
constexpr size_t kHbiRecordHead = 24;

// The link blocks of the hydraulics file for the model's state: flows (m3/h), status and
// settings, each of all links, one after the other into `blocks` (room for all three).
void HbiLinkBlocks(const HydraulicModel& m, float* blocks);

class HbiWriter {
public:
    ~HbiWriter();
    bool Open(const std::string& path, const Network& net, const EngineSettings& s);
    bool State(const HydraulicState& state);
    // As OutWriter's.
    bool Finish();
    bool Commit();
    void Abort();
    // Why the last write failed, or "".
    const std::string& Failure() const { return failure_; }

private:
    std::FILE* f_ = nullptr;
    bool closed_ = false;
    std::string path_, temp_, failure_;
    int32_t count_ = 0;
    long count_pos_ = 0;
    long long end_ = 0;       // where the next record goes
    size_t state_bytes_ = 0;  // the most a record takes
    WriteWindows windows_;
    std::vector<float> buf_;
    // Each link's status and setting as the records so far leave them; the links' blocks
    // of a state the simulation gives without them.
    std::vector<float> status_, settings_, links_;
};

// One interval of a hydraulics file: the state from t0 to t1 (seconds of the clock); the
// last record has t0 = t1 = the stop time. Flows and consumption in m3/h; a junction's
// consumption is NaN where it is the junction's demand at t0.
struct HbiRecord {
    int64_t t0 = 0, t1 = 0;
    std::vector<float> heads, consumption, flows, status, settings;
    std::vector<double> tank_volumes;
};

// Reads back a hydraulics file written by HbiWriter, for a run that takes its hydraulics
// from an earlier one.
class HbiReader {
public:
    ~HbiReader();
    // Opens the file and checks that it belongs to this network (counts and names); false
    // with the reason in *error, to stand after the file's name ("is cut short").
    bool Open(const std::string& path, const Network& net, std::string* error);
    // The next interval; false at the end or when the file is cut short or damaged (Failed(),
    // the reason in Failure(), to stand after the file's name).
    bool Next(HbiRecord* record);
    bool Failed() const { return failed_; }
    const std::string& Failure() const { return failure_; }
    int64_t Start() const { return start_; }
    int64_t Stop() const { return stop_; }
    int64_t Step() const { return step_; }

private:
    void Close();
    // The size of a record that lists `listed` junctions (-1: gives all) and `links` links;
    // 0 for counts no record has.
    size_t RecordBytes(int32_t listed, int32_t links) const;
    std::FILE* f_ = nullptr;
    int32_t nodes_ = 0, tanks_ = 0, links_ = 0, count_ = 0, read_ = 0;
    int64_t start_ = 0, stop_ = 0, step_ = 3600;
    int64_t ended_ = 0;  // where the interval read last ended
    bool failed_ = false;
    std::string failure_;
    std::vector<float> buf_;
    std::vector<float> status_, settings_;  // as the records read so far leave them
};

}  // namespace qorsim
