#pragma once
// The tolerances of the hydraulic solver's link state checks, shared by the checks and the
// solve that runs them.
namespace qorsim {

inline constexpr double kHtol = 0.00015;             // m, head tolerance of the state checks
inline constexpr double kQtol = 0.0001 * 0.0283168;  // m3/s, flow tolerance of the state checks
inline constexpr int kMaxFlips = 6;  // state changes of one link in a solve before its state is held
// m: how far the heads a network's sources give may reach beyond their range (HeadRange), the
// water's drop to junctions below them; a head beyond is none the sources gave.
inline constexpr double kHeadDropAllowance = 100;

}  // namespace qorsim
