// The makers' details that the install notes show on the phone. Kept in one
// place so a rebranded build changes them here only.
#pragma once

namespace sz {

inline constexpr const char* kMakersWebAddress = "http://www.skinwright.example";
inline constexpr const char* kMakersName = "Zorb Workshop";
inline constexpr const char* kMakersTeamName = "Skinwright Team";
inline constexpr const char* kMakersEmail = "themes@skinwright.example";

}  // namespace sz
