/*
 * Moves dates between the display layout, the "yyyy-mm-dd" text and checked calendar numbers, and
 * settles what a date question proposes, accepts and hands back. The conversions cut the text at
 * fixed positions and do not ask whether the digits make a real date; that test sits in
 * ReadDisplayDate, which CheckDateRange runs on both fields of a period. The steps follow each
 * other as ProposeDateRange on opening, CheckDateRange on confirming and CloseDateRange at the
 * end, and no state is kept between them.
 */
#include "shared/DateRange.h"

#include <cstdio>

namespace qz::shared {

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// A month outside 1..12 falls through to "31", so a caller that needs a real month tests the range
// itself, as ReadDisplayDate does.
std::string LastDayOfMonthText(int month, int year) {
    if (month == 4 || month == 6 || month == 9 || month == 11) return "30";
    if (month == 2) return IsLeapYear(year) ? "29" : "28";
    return "31";
}

namespace {

// The zero padding (3 gives "03") keeps each field at a fixed width, which reading back by
// position depends on.
std::string Two(int v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", v);
    return buf;
}
std::string Four(int v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04d", v);
    return buf;
}

// Characters [from, from+count) of the text (1-based), as far as they exist.
std::string Mid(const std::string& s, std::size_t from, std::size_t count) {
    // substr throws when the start lies past the end; this test gives an empty piece instead, so a
    // text that is too short yields short parts.
    if (from == 0 || from > s.size()) return {};
    return s.substr(from - 1, count);
}

// A field of digits only, exactly `width` of them.
bool Digits(const std::string& s, std::size_t width, int& out) {
    // The width, 2 or 4 in the calls here, also keeps v far from overflow. `out` is written only
    // on success, so the caller's preset value stands when the text is refused.
    if (s.size() != width) return false;
    int v = 0;
    for (char ch : s) {
        if (ch < '0' || ch > '9') return false;
        v = v * 10 + (ch - '0');
    }
    out = v;
    return true;
}

int DaysIn(int month, int year) { return std::stoi(LastDayOfMonthText(month, year)); }

}  // namespace

std::string DisplayDate(int year, int month, int day, const ShortDate& f) {
    if (f.yearFirst) return Four(year) + f.separator + Two(month) + f.separator + Two(day);
    return Two(day) + f.separator + Two(month) + f.separator + Four(year);
}

std::string DisplayToIso(const std::string& text, const ShortDate& f) {
    // Only the first character is tested: day first, "  .03.2019" gives "", while year first,
    // "3106-  -  " passes through with its blanks.
    if (text.empty() || text[0] == ' ') return {};
    if (f.yearFirst) return Mid(text, 1, 4) + "-" + Mid(text, 6, 2) + "-" + Mid(text, 9, 2);
    return Mid(text, 7, 4) + "-" + Mid(text, 4, 2) + "-" + Mid(text, 1, 2);
}

std::string IsoToDisplay(const std::string& iso, const ShortDate& f) {
    if (iso.empty()) return {};
    const std::string y = Mid(iso, 1, 4), m = Mid(iso, 6, 2), d = Mid(iso, 9, 2);
    if (f.yearFirst) return y + f.separator + m + f.separator + d;
    return d + f.separator + m + f.separator + y;
}

ReadDate ReadDisplayDate(const std::string& text, const ShortDate& f) {
    ReadDate r;
    // Separators count as blanks because an untouched masked field still shows them: "    -  -  "
    // is Empty, not Invalid.
    bool onlyBlanks = true;
    for (char ch : text) {
        if (ch != ' ' && f.separator.find(ch) == std::string::npos) onlyBlanks = false;
    }
    if (onlyBlanks) return r;  // Empty
    r.kind = DateText::Invalid;
    const std::size_t sep = f.separator.size();
    // Eight digits and two separators, so 10 characters with "-". The offsets below grow with the
    // separator: at length 1 the year-first parts start at 1, 6 and 9 and the separators at 5 and
    // 8.
    if (text.size() != 8 + 2 * sep) return r;
    std::string y, m, d, s1, s2;
    if (f.yearFirst) {
        y = Mid(text, 1, 4);
        s1 = Mid(text, 5, sep);
        m = Mid(text, 5 + sep, 2);
        s2 = Mid(text, 7 + sep, sep);
        d = Mid(text, 7 + 2 * sep, 2);
    } else {
        d = Mid(text, 1, 2);
        s1 = Mid(text, 3, sep);
        m = Mid(text, 3 + sep, 2);
        s2 = Mid(text, 5 + sep, sep);
        y = Mid(text, 5 + 2 * sep, 4);
    }
    if (s1 != f.separator || s2 != f.separator) return r;
    if (!Digits(y, 4, r.year) || !Digits(m, 2, r.month) || !Digits(d, 2, r.day)) return r;
    // The month is checked before DaysIn is asked, so the day limit belongs to a real month:
    // 2019-02-29 fails on 29 > 28, 2020-02-29 passes. After a failure the numbers already read
    // stay in r, so look at kind before using Key().
    if (r.year < 1 || r.month < 1 || r.month > 12 || r.day < 1 || r.day > DaysIn(r.month, r.year)) return r;
    r.kind = DateText::Valid;
    return r;
}

DateRangeProposal ProposeDateRange(const DateRangeRequest& q) {
    DateRangeProposal p;
    p.windowCaption = "Zakres wyszukiwania";
    p.groupCaption = q.caption;
    int year = 0, month = 0;
    // A year or month text that Digits refuses leaves the 0 set above, and the proposal then shows
    // zeros instead of failing.
    Digits(q.currentYearText, 4, year);
    Digits(q.currentMonthText, 2, month);
    // With "2019" and "03" the period runs from 2019-03-01 to 2019-03-31; startOfYear moves only
    // the start, to 2019-01-01.
    p.fromText = DisplayDate(year, q.startOfYear ? 1 : month, 1, q.format);
    p.toText = DisplayDate(year, month, std::stoi(LastDayOfMonthText(month, year)), q.format);
    if (q.mode == 1) {
        // Only the visibility changes: toText keeps the month end computed above.
        p.toVisible = false;
        p.windowCaption = "Wprowadź datę";
        const std::string& s = q.dateFrom;
        if (!s.empty()) {
            // The caller's date is already in the display layout: the same positions.
            std::string y, m, d;
            if (q.format.yearFirst) {
                y = Mid(s, 1, 4), m = Mid(s, 6, 2), d = Mid(s, 9, 2);
            } else {
                d = Mid(s, 1, 2), m = Mid(s, 4, 2), y = Mid(s, 7, 4);
            }
            p.fromText = q.format.yearFirst ? y + q.format.separator + m + q.format.separator + d
                                            : d + q.format.separator + m + q.format.separator + y;
        } else {
            const std::string& t = q.todayIso;
            p.fromText = q.format.yearFirst
                             ? Mid(t, 1, 4) + q.format.separator + Mid(t, 6, 2) + q.format.separator + Mid(t, 9, 2)
                             : Mid(t, 9, 2) + q.format.separator + Mid(t, 6, 2) + q.format.separator + Mid(t, 1, 4);
        }
    }
    return p;
}

DateRangeVerdict CheckDateRange(int mode, const std::string& fromText, const std::string& toText,
                                const ShortDate& format) {
    if (mode == 1) return DateRangeVerdict::Accept;
    const ReadDate from = ReadDisplayDate(fromText, format);
    const ReadDate to = ReadDisplayDate(toText, format);
    // An unreadable date is reported ahead of a wrong order, since Key() orders only real dates.
    // An Empty side leaves the period open there, so the order is compared only when both are
    // Valid: 20190315 against 20190301 is refused, equal days pass.
    if (from.kind == DateText::Invalid || to.kind == DateText::Invalid) return DateRangeVerdict::BadDate;
    if (to.kind == DateText::Valid && from.kind == DateText::Valid && from.Key() > to.Key())
        return DateRangeVerdict::ToBeforeFrom;
    return DateRangeVerdict::Accept;
}

DateRangeAnswer CloseDateRange(bool ok, const std::string& fromText, const std::string& toText,
                               const ShortDate& format) {
    DateRangeAnswer a;
    a.confirmed = ok;
    if (!ok) return a;  // the cancel button empties both fields before closing
    a.dateFrom = DisplayToIso(fromText, format);
    a.dateTo = DisplayToIso(toText, format);
    return a;
}

}  // namespace qz::shared
