#pragma once
// What the files of the company page share: text conversions and the account
// fields of the year's parameters.
#include <cstdlib>
#include <map>
#include <string>

#include <QLineEdit>
#include <QString>

#include "platform/os/NumberText.h"

namespace qz::core::companypanel {

inline QString Q(const std::string& s) { return QString::fromStdString(s); }
inline QString Q(const char* s) { return QString::fromUtf8(s); }
inline std::string S(const QString& s) { return s.toStdString(); }

inline std::string Trim(const std::string& s) {
    const auto b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

inline std::string Get(const std::map<std::string, std::string>& row, const std::string& field) {
    const auto it = row.find(field);
    return it == row.end() ? std::string() : it->second;
}

inline double ToNumber(const std::string& text) {
    std::string t = Trim(text);
    for (char& ch : t)
        if (ch == ',') ch = '.';
    return qz::os::ReadNumber(t).value_or(0.0);
}

// The text a masked edit holds: "" while no digit has been typed (the mask's
// separators alone are no value).
inline std::string MaskedText(const QLineEdit* e) {
    const std::string t = S(e->text());
    for (char ch : t)
        if (ch >= '0' && ch <= '9') return Trim(t);
    return {};
}

// The parameter fields of the year that hold accounts.
inline constexpr const char* kParamAccounts[] = {"KTOODBIOR", "KTODOST", "PKTO490", "PKASA", "PBANK",
                                                 "KTOZAK",    "KTOSRTRW", "PZVAT",  "PSVAT"};

}  // namespace qz::core::companypanel
