#pragma once
// The progress of a save in the status bar, as a calculation shows its own: a save that goes
// on for more than a moment (a city network) shows which step it is at and how far it got,
// and the windows repaint meanwhile (Hooks().letWindowsPaint). The user's input waits: nothing
// may change the model while its files are made and written.
#include <chrono>
#include <cstdint>

namespace pelmo {

class SaveProgress {
public:
    SaveProgress();
    // The indicator goes and the status line says "Ready", when the progress was shown.
    ~SaveProgress();
    SaveProgress(const SaveProgress&) = delete;
    SaveProgress& operator=(const SaveProgress&) = delete;

    // `percent` of the save is done, in the step that string `textId` names.
    void At(int32_t percent, int32_t textId);
    // How long a save goes before it shows its progress (half a second; tests set 0).
    static std::chrono::milliseconds& Delay();

private:
    std::chrono::steady_clock::time_point start_;
    bool shown_ = false;
};

}  // namespace pelmo
