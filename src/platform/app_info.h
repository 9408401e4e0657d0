#pragma once
// The program's identity: company words, product name and version, as they appear in the
// settings folder and the registry key path.
namespace pelmo {
inline constexpr const char* kCompanyName = "Dovu Tervaline";
inline constexpr const char* kProductName = "Pelmo";
inline constexpr int kVersionMajor = 1;
inline constexpr int kVersionMinor = 0;
}  // namespace pelmo
