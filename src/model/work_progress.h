#pragma once
// The progress of a piece of work that may go on for more than a moment on a city network (a
// window's changes stored, marks laid on the map, a long file shown): once it has gone on for
// half a second, the status bar shows its text and the indicator how far it got, and the
// windows repaint meanwhile (the user's input waits, as with every progress update). Quick
// work shows nothing.
#include <chrono>
#include <cstdint>
#include <string>

namespace pelmo {

class WorkProgress {
public:
    explicit WorkProgress(std::string text);
    // The indicator goes and the status line says "Ready", when the progress was shown.
    ~WorkProgress();
    WorkProgress(const WorkProgress&) = delete;
    WorkProgress& operator=(const WorkProgress&) = delete;

    // `done` of `total` steps are done; cheap enough to call at every step.
    void At(int64_t done, int64_t total);
    bool Shown() const { return shown_; }
    // How long work goes before it shows its progress (half a second; tests set 0).
    static std::chrono::milliseconds& Delay();

private:
    std::string text_;
    std::chrono::steady_clock::time_point start_;
    int32_t lastPercent_ = -1;
    bool shown_ = false;
};

}  // namespace pelmo
