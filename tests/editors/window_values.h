#pragma once
// What the editors, the options dialog and the legend editor keep as decimals, as text: the
// window tests compare it before a save and after the project is opened again, so that a
// value that does not come back as it was stored is seen.
#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>

#include "model/conversions.h"
#include "model/model_state.h"

namespace pelmo::test {

// The decimals of what those windows store, as the Singles they are kept in: the
// calculation and water-quality settings, every pattern's values and every curve's rows.
inline std::string WindowValues() {
    std::ostringstream s;
    s.precision(9);
    s << "settings " << Density << " " << Viscosity << " " << DefaultPressureThreshold << "\n";
    s << "quality " << GlobalBulkCoeff << " " << GlobalWallCoeff << " " << Diffusivity << " "
      << LimitingPotential << "\n";
    for (int32_t i = 1; i <= ConcPatternCount && i <= ConcPatternNumbers.UBound(); ++i) {
        if (ConcPatternNumbers(i) == 0) continue;
        s << "concentration " << ConcPatternNumbers(i) << ":";
        for (int32_t k = 1; k <= ConcPatternLengths(i) && i <= ConcPatternValues.UBound(1) &&
                            k <= ConcPatternValues.UBound(2);
             ++k)
            s << " " << ConcPatternValues(i, k);
        s << "\n";
    }
    for (int32_t i = 1; i <= HourPatternCount && i <= HourPatternLengths.UBound(); ++i) {
        if (HourPatternLengths(i) < 1) continue;  // a free slot, which the file does not hold
        s << "hour " << HourPatternNumbers(i) << ":";
        for (int32_t k = 1; k <= HourPatternLengths(i) && k <= HourPatternValues.UBound(2); ++k)
            s << " " << HourPatternValues(i, k);
        s << "\n";
    }
    for (int32_t n = 1; n <= DayPatternNumbers.UBound(); ++n) {
        if (DayPatternNumbers(n) == 0) continue;
        s << "day " << n << ":";
        // The patterns file's reader keeps a factor of 0 as -99, which the engine reads as 0.
        for (int32_t d = 1; d <= DayPatternNumbers(n) && d <= 7; ++d)
            s << " " << (DayPatternValues(d, n) == -99.0f ? 0.0f : DayPatternValues(d, n));
        s << "\n";
    }
    for (int32_t n = 1; n <= CorrectionDefined.UBound(); ++n)
        if (CorrectionDefined(n) != 0) s << "corr " << n << ": " << CorrectionFactors(n).Value << "\n";
    for (int32_t n = 1; n <= LeakageDefined.UBound(); ++n)
        if (LeakageDefined(n) != 0) s << "leak " << n << ": " << LeakageRates(n).Value << "\n";
    for (const VArray<PumpCurve>* curves : {&PumpCurves, &HydrantCurves})
        for (int32_t i = 1; i <= curves->UBound(); ++i) {
            const PumpCurve& c = (*curves)(i);
            s << "curve " << c.CurveNumber << ":";
            for (int32_t r = 0; r < std::min(SafeCInt(c.RowCount.str()), int16_t(99)); ++r)
                for (const auto* column : {&c.Column1, &c.Column2, &c.Column3, &c.Column4, &c.Column5})
                    s << " " << (*column)[std::size_t(r)];
            s << "\n";
        }
    for (int32_t i = 1; i <= TankCurves.UBound(); ++i) {
        s << "table " << TankCurves(i).TankCurveNumber << ":";
        for (int32_t r = 0; r < TankCurves(i).RowCount; ++r)
            s << " " << TankCurves(i).Volumes[std::size_t(r)] << "/" << TankCurves(i).Levels[std::size_t(r)];
        s << "\n";
    }
    return s.str();
}

}  // namespace pelmo::test
