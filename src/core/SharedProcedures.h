#pragma once
// The program's shared procedures: money rounding, amount texts, amounts in
// words, text cleaning and padding, the incremental word search of description
// edits and the split of a balance into its debit and credit sides.
// Texts are UTF-8; lengths and positions count characters, not bytes.
// None of these raises an error or shows a message.
#include <functional>
#include <string>
#include <string_view>

namespace qz::core {

// --- Text cleaning -----------------------------------------------------------
std::string RemoveSpaces(std::string_view text);            // every blank removed
std::string RemoveSpacesAndDashes(std::string_view text);   // blanks and "-" removed (a bare NIP)
std::string FirstCommaToDot(std::string_view text);         // the first "," becomes "."
// Every character equal to one of the three one-character texts removed; an
// empty one matches nothing.
std::string RemoveThreeChars(std::string_view text, std::string_view c1, std::string_view c2, std::string_view c3);
std::string KeepNumberChars(std::string_view text);         // only ",", "-", "." and digits kept
std::string BlankOutCharSet(std::string_view text);         // word delimiters become blanks
std::string UpperAsciiFold(std::string_view text);          // upper case, Polish letters without diacritics
std::string UpperPolish(std::string_view text);             // upper case with the Polish capitals

// The word delimiters of the word search: codes 32-38, 40-57, 60, 62, 63, 92.
bool IsWordDelimiter(char32_t c);

// --- Padding and number texts ------------------------------------------------
std::string PadRightToLength(std::string_view text, int n);                      // blanks appended, cut to n
std::string PadLeftWithChar(std::string_view text, int n, std::string_view fill);   // fill in front up to n
std::string PadRightWithChar(std::string_view text, int n, std::string_view fill);  // fill behind up to n
std::string IntToStrWidth(long long value, int width);                            // right-aligned, never cut
std::string FloatToStrFixed(double value, int width, int decimals);               // "." decimal point

// --- Amounts -------------------------------------------------------------------
// Rounds half away from zero to the power of ten n (-2 grosze, 0 whole złoty); a
// scaled value less than 0.000005 below a whole number counts as that number.
double RoundAmount(int n, double x);
// 15 characters, two decimals after a comma, groups of three digits separated by
// blanks for -99999999.99 to 999999999.99; outside that range the one form of
// amounts on screen ("1 234 567 890,12"), right-aligned in at least 15 characters.
std::string FormatAmountGrouped(double x);
// The amount in words (language 0 Polish, 1 English), then the currency and the
// grosze as "nn/100".
std::string AmountInWords(std::string_view currency, int language, double x);

struct BalanceSides {
    double wn = 0;
    double ma = 0;
};
// The net balance of a debit and a credit total on its own side, rounded.
BalanceSides SplitBalance(int n, double wn, double ma);
// The same, written into the working context's BalanceWn and BalanceMa.
void SplitBalanceSides(int n, double wn, double ma);

// --- Word search ---------------------------------------------------------------
// The alert sound after refused input. Tests (and the program) may install
// their own handler; the default rings the Qt application's bell when one runs.
void ErrorBeep();
void SetErrorBeepHandler(std::function<void()> handler);

// Characters in front of the last word of the text.
int LastWordStart(std::string_view text);

// The description edit the word search works on, as a plain value; the window
// copies its line edit into it and back.
struct SearchEdit {
    std::string text;
    int caret = 0;        // characters in front of the caret
    int maxLength = 0;    // 0: no limit
    bool autoSelect = true;
    bool focused = false;
};
// Before the edit takes a typed key: updates SearchCaret, SearchPending,
// SearchWordStart, SearchMatch and SearchPrefix of the working context.
void SearchEditKeyPress(const SearchEdit& edit, char32_t key);
// A word chosen from the list completes the word being typed.
void SearchEditAccept(SearchEdit& edit, std::string_view word);
// Escape: caret to the end, focus to the edit, SearchPrefix cleared.
void SearchEditFinish(SearchEdit& edit);
// Cuts the next word off SearchRest into SearchWord ("" when shorter than 5).
void TakeSearchWord();

}  // namespace qz::core
