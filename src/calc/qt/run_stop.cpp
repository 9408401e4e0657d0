#include "calc/qt/run_stop.h"

#include <memory>

#include "calc/engine_run.h"
#include "shell/qt/long_task.h"

namespace pelmo {

void InstallRunStop() {
    CalculationServices& services = CalcServices();
    // The user waits for the engine: the windows repaint, and only the ways to stop it (and
    // to exit) take input meanwhile.
    if (!services.letWindowsPaint) services.letWindowsPaint = [] { LongTaskInput::LetWindowsPaint(); };
    if (!services.showStop)
        services.showStop = [](bool running) {
            static std::unique_ptr<LongTaskInput> input;
            input.reset();
            if (running)
                input = std::make_unique<LongTaskInput>(LongTaskWays{[] { StopCalculation(); }, 2570, true});
        };
}

}  // namespace pelmo
