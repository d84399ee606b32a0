/*
 * Holds the one working context of the warehouse program and derives the data folders from its
 * fields. Mag() hands out whatever object the slot owns at that moment, and the folder functions
 * read it on every call, so a new company path, year text or root folder counts from the next call
 * without a refresh. ResetMag() replaces the object instead of clearing it, so a reference taken
 * from Mag() earlier must not be used after a reset.
 */
#include "warehouse/MagTyp.h"

#include <memory>

#include "platform/os/Paths.h"

namespace qz::warehouse {

const std::array<const char*, 14> MonthNames = {
    "Brak",   "STYCZEŃ",   "LUTY",     "MARZEC",      "KWIECIEŃ", "MAJ",       "CZERWIEC",
    "LIPIEC", "SIERPIEŃ", "WRZESIEŃ", "PAZDZIERNIK", "LISTOPAD", "GRUDZIEŃ", "-"};

std::string MonthName(int index) {
    if (index < 0 || index >= static_cast<int>(MonthNames.size())) return {};
    return MonthNames[static_cast<std::size_t>(index)];
}

namespace {
std::unique_ptr<WarehouseContext>& Slot() {
    static std::unique_ptr<WarehouseContext> ctx = std::make_unique<WarehouseContext>();
    return ctx;
}
qz::core::MessageBuffer WarehouseBuffer() { return {&Mag().MessageCaption, &Mag().MessageText}; }

// Leaves at least one character, so a root of "/" stays "/" while "MAG//" becomes "MAG".
std::string Trimmed(std::string s) {
    while (s.size() > 1 && (s.back() == '/' || s.back() == '\\')) s.pop_back();
    return s;
}
}  // namespace

WarehouseContext& Mag() { return *Slot(); }
void ResetMag() { Slot() = std::make_unique<WarehouseContext>(); }

// Registers the function, not the two addresses: they are taken from Mag() whenever it runs.
void UseWarehouseMessageBuffer() { qz::core::SetMessageBuffer(&WarehouseBuffer); }

// Works for a year other than the open one: 2024 with an empty suffix gives 2024.MRQ under the
// company's path.
std::string YearFolderOf(int year) {
    const WarehouseContext& c = Mag();
    return qz::os::JoinPath(c.CompanyDataPath, std::to_string(year) + (c.YearFolderSuffix.empty() ? std::string(".MRQ") : c.YearFolderSuffix));
}

std::string YearFolder() {
    const WarehouseContext& c = Mag();
    return qz::os::JoinPath(c.CompanyDataPath, c.CurrentYearText + (c.YearFolderSuffix.empty() ? std::string(".MRQ") : c.YearFolderSuffix));
}

std::string CommonFolder() { return qz::os::JoinPath(Mag().CompanyDataPath, "WSPOLNY"); }

std::string SystemFolder() {
    const WarehouseContext& c = Mag();
    return qz::os::JoinPath(Trimmed(c.MagRootFolder), c.SystemFolderName.empty() ? "SYSTEM" : c.SystemFolderName);
}

std::string ParamFolder() { return qz::os::JoinPath(Trimmed(Mag().MagRootFolder), "-PARAM-"); }

std::string CompanyFolderOf(const std::string& symbol) { return qz::os::JoinPath(Trimmed(Mag().MagRootFolder), symbol); }

}  // namespace qz::warehouse
