#pragma once
// The period question both programs ask before a report or a command: the
// rules of the date-range dialog as plain functions (proposal, the check of
// "&Dalej", the answer handed back as "yyyy-mm-dd" texts) and the month end.
// The dialog itself (DateRangeDialog.h) is a thin shell over these; each
// program feeds them from its own working context.
#include <string>

namespace qz::shared {

// The system's short-date layout: year first ("2019-03-15") or day first
// ("15.03.2019"), and the separator of the fields.
struct ShortDate {
    bool yearFirst = true;
    std::string separator = "-";
};

// Gregorian leap year: divisible by 4 and not by 100, or divisible by 400.
bool IsLeapYear(int year);
// "28".."31": the last day of the month (1..12) of the year.
std::string LastDayOfMonthText(int month, int year);

// A date as the date fields show it: "yyyy" sep "mm" sep "dd" or "dd" sep "mm" sep "yyyy".
std::string DisplayDate(int year, int month, int day, const ShortDate& format);
// A field text read back as "yyyy-mm-dd" by the positions of the layout (year
// first: characters 1-4, 6-7, 9-10; day first: 7-10, 4-5, 1-2). An empty text or
// one that begins with a blank gives "".
std::string DisplayToIso(const std::string& text, const ShortDate& format);
// The way back: a "yyyy-mm-dd" text laid out by the same positions, so a date typed
// only in part ("3106-  -  ") shows again as it was typed.
std::string IsoToDisplay(const std::string& iso, const ShortDate& format);

// A field text read as a date.
enum class DateText { Empty, Valid, Invalid };
struct ReadDate {
    DateText kind = DateText::Empty;
    int year = 0, month = 0, day = 0;
    int Key() const { return year * 10000 + month * 100 + day; }
};
// Empty: nothing but blanks and separators. Valid: the positions hold a real
// calendar date. Invalid: anything else.
ReadDate ReadDisplayDate(const std::string& text, const ShortDate& format);

// What the caller hands to the dialog (the working context's values).
struct DateRangeRequest {
    std::string caption;      // DialogText: the caption of the group frame
    int mode = 0;             // 0 a period "Od".."Do", 1 a single date
    bool startOfYear = false; // the proposed period starts on January 1
    ShortDate format;
    std::string currentYearText;   // "yyyy"
    std::string currentMonthText;  // "mm"
    std::string todayIso;          // "yyyy-mm-dd"
    std::string dateFrom;          // single-date mode: the proposed date in the display layout, or ""
};

// What the dialog shows when it opens.
struct DateRangeProposal {
    std::string windowCaption;  // "Zakres wyszukiwania", or "Wprowadź datę" for one date
    std::string groupCaption;
    std::string fromText;
    std::string toText;
    bool toVisible = true;
};
DateRangeProposal ProposeDateRange(const DateRangeRequest& request);

// The check of "&Dalej": in the period mode "Od" after "Do" and an unreadable
// date keep the dialog open; an empty field is accepted. One date is never checked.
enum class DateRangeVerdict { Accept, ToBeforeFrom, BadDate };
DateRangeVerdict CheckDateRange(int mode, const std::string& fromText, const std::string& toText,
                                const ShortDate& format);
// Texts of the two warnings (caption "Uwaga !").
inline constexpr const char* kDateRangeCaption = "Uwaga !";
inline constexpr const char* kToBeforeFromText = "Data \"Do\" nie może być wcześniejsza od daty \"Od\" ";
inline constexpr const char* kBadDateText = " BŁĘDNA DATA ";

// The answer, however the dialog closed (a cancel empties both fields first).
struct DateRangeAnswer {
    bool confirmed = false;
    std::string dateFrom;  // "yyyy-mm-dd" or ""
    std::string dateTo;
};
DateRangeAnswer CloseDateRange(bool ok, const std::string& fromText, const std::string& toText,
                               const ShortDate& format);

}  // namespace qz::shared
