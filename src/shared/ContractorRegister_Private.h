#pragma once
// What the files of the contractor register share: text conversions and the
// names of the postal-code table.
#include <string>

#include <QString>

namespace qz::shared::contractorregister {

inline QString Q(const std::string& s) { return QString::fromStdString(s); }
inline std::string S(const QString& s) { return s.toStdString(); }

inline constexpr const char* PostcodesFile = "Miastau.db";
inline constexpr const char* NoTown = "< WPISZ MIASTO >";

}  // namespace qz::shared::contractorregister
