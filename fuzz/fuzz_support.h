#pragma once
// What every fuzz target shares: a private home and project folder, a user-interface port
// that answers every question with its default button, a fresh model per input, the base
// network (the sample) for readers that name its elements, and the checks that turn a quiet
// fault into a finding: the model's consistency after every successful read, and for the
// section files that a save and a reopen give back the model read.
//
// A new target copies one of the fuzz_*.cpp files: LLVMFuzzerTestOneInput calls
// NewProject(), writes the input where its reader looks, reads, and calls the checks.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pelmo::fuzz {

// The input as text.
std::string Text(const uint8_t* data, size_t size);
// An input holding several files: the parts between zero bytes (the seeds join the files of
// a project this way; a missing part is empty).
std::vector<std::string> Parts(const uint8_t* data, size_t size, size_t count);

// A fresh model, application object and regional symbols, and an empty project folder set
// as clsFiles' path. Also clears the recorded messages.
void NewProject();
const std::string& Folder();
void WriteProjectFile(const std::string& name, std::string_view bytes);
std::string ReadProjectFile(const std::string& name);

// Reads the sample's basic-data and coordinates files as the network of the readers that
// refer to nodes and links (controls, water quality, reliability, model text).
void LoadBaseNetwork();

// Message boxes shown since NewProject (or since ClearMessages).
size_t MessagesShown();
// Each message's text and title, in the order shown.
std::vector<std::string> MessageTexts();
std::string LastMessages();
void ClearMessages();

// A finding: prints what and why, then aborts so that libFuzzer keeps the input.
[[noreturn]] void Fail(const std::string& what, const std::string& detail = "");
// The model's invariants hold.
void CheckConsistent(const char* when);

// The save-and-reopen check of one section kind. snapshot describes the model data of the
// kind (with the counts, and every value to the last bit: snapshots.h), save writes the kind's
// file and gives false after a reported failure, reopen reads the file back into a fresh model
// and gives true when it read it whole without a message. After a read without a message the
// saved file must reopen the same way, give the same snapshot and save to the same bytes.
struct SectionKind {
    std::vector<std::string> fileNames;  // the files in the project folder that save writes
    std::function<std::string()> snapshot;
    std::function<bool()> save;
    std::function<bool()> reopen;
};
void CheckSaveAndReopen(const SectionKind& kind);

}  // namespace pelmo::fuzz
