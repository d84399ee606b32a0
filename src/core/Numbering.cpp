/*
 * Builds and takes apart document numbers and keeps the counters behind them: the running ones in
 * the working context and the monthly ones per group in a table of the year folder. The context
 * counters are raised, a proposal is written to DialogText, and that text goes into
 * BuildDocumentNumber; TakeNextDocumentNumber does all three steps. Proposing does not store the
 * raised month counter, so StoreMonthCounter has to follow once the number is used. Several
 * functions cut numbers at fixed character positions, so the layout and those offsets must change
 * together.
 */
#include "core/Numbering.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "core/DataModule.h"
#include "core/SharedProcedures.h"
#include "core/Tables.h"
#include "platform/db/Table.h"
#include "platform/os/Paths.h"
#include "shared/DateRange.h"

namespace qz::core {

using qz::db::Table;
using qz::db::Value;

namespace {

// Each suffix must stay four characters long, since a number is 2 + 1 + 2 + 1 + 5 + 4 = 15
// characters and is cut by position elsewhere.
const std::vector<RegisterGroup> kGroups = {
    {10, "Nowy10", "&10-  SPRZEDAŻ VAT ", "-SPV"},
    {11, "RibNowy11", "11-  Korekta faktury sprzedaży z grupy 10", "-SFK"},
    {13, "BtnNowy13",
     "13- E-Deklaracja VAT-27 -  Sprzedaż - Odwrotne obciążenie - Podatnikiem jest nabywca towarów/usług", "-SOO"},
    {14, "BtnNowy14", "14- E-Deklaracja  VAT-UE - Transakcje  wewnątrzwspólnotowe WDT, WNT, DPK, DPKa ",
     "-TEU"},
    {15, "BtnNowy15", "15- Korekta sprzedaży z grupy 10 -Do załącznika VAT-7 ZD - złe długi (-/+)", "-SZD"},
    {20, "Nowy20", "&20-  ZAKUPY VAT ", "-ZAV"},
    {21, "BtnNowy21", "21-  Korekta rejestru - Zakupy VAT ", "-ZVK"},
    {22, "BtnNowy22",
     "22-  ZAKUPY - 50% VAT na paliwo i inne - samochód osobowy - 20% - 75% - 100%  koszt podatkowy", "-ZVP"},
    {23, "BtnNowy23",
     "23-  ZAKUPY VAT-Typ zakupu=1 -wylicz.wg współcz.- prawo odlicz.pod.NALICZ.zw.z czynnościami OPOD. i ZW.",
     "-ZVW"},
    {25, "BtnNowy25", "2&5-  ZAKUPY ŚRODKÓW TRWAŁYCH  VAT ", "-ZST"},
    {26, "BtnNowy26", "26-  ZAKUPY ŚR.TRWAŁYCH  50% VAT  - samochód osobowy", "-ZSP"},
    {27, "BtnNowy27",
     "27-  ZAKUPY ŚR.TRW.-Typ zak.=1-wylicz.wg współcz.-prawo odlicz.pod.NALICZ.zw.z czynnościami OPOD. i ZW.",
     "-ZSW"},
    {30, "Nowy30", "&30-  Bank -  Import wyciągów bankowych", "-BNK"},
    {40, "Nowy40", "&40-  Inne  - Import z dodatku NBP", "-INE"},
    {60, "Nowy60", "&60-  Kasa KP / KW - Import z dodatku KP-KW", "-KSA"},
    {70, "Nowy70", "&70-  Noty Księgowe - sprzedaż", "-NSP"},
    {80, "BtnNowy80", "&80-  Zapisy transakcji i rozliczeń  NIE wchodzące do rozrachunków", "-NOR"},
};

// Sales type, internal suffix; index + 90 is the internal group code.
const char* const kLinkedTypes[] = {"WNT", "WTT", "IMP", "IMPa", "DTUn"};
// Runs parallel to kLinkedTypes: position 3 ties type "IMPa" to code 93 and suffix "IMPa". An
// entry added or moved in one array must be added or moved in the other, and the loop in
// InternalGroupCode and LastInternalGroup must follow.
const char* const kLinkedSuffixes[] = {"-WNT", "-WTT", "-IMP", "IMPa", "DTUn"};

std::string TwoDigits(int n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", n);
    return buf;
}

// Month 3 gives "GrDow03". The month is not checked here, so callers have to keep it within 1..12.
std::string CounterField(int month) { return "GrDow" + TwoDigits(month); }

}  // namespace

const std::vector<RegisterGroup>& RegisterGroups() { return kGroups; }

// The pointer leads into the constant table, so it stays valid for the whole run and must not be
// freed; it is null for a group without a command, which includes 90..94.
const RegisterGroup* FindRegisterGroup(int group) {
    for (const auto& g : kGroups)
        if (g.group == group) return &g;
    return nullptr;
}

// Whole texts are compared with case, so "IMP" gives 92 and "IMPa" gives 93.
int InternalGroupCode(std::string_view salesType) {
    for (int i = 0; i < 5; ++i)
        if (salesType == kLinkedTypes[i]) return FirstInternalGroup + i;
    return 0;
}

bool IsLinkedSalesType(std::string_view salesType) { return InternalGroupCode(salesType) != 0; }

std::string GroupSuffix(int group) {
    if (group >= FirstInternalGroup && group <= LastInternalGroup) return kLinkedSuffixes[group - FirstInternalGroup];
    const RegisterGroup* g = FindRegisterGroup(group);
    return g ? g->suffix : "";
}

bool IsInternalSuffix(std::string_view suffix) {
    for (const char* s : kLinkedSuffixes)
        if (suffix == s) return true;
    return false;
}

// Only the exact texts "0" and "1" are recognised; an empty text or "01" gives Other.
NumberingMode NumberingModeOf(std::string_view modeText) {
    if (modeText == "0") return NumberingMode::Yearly;
    if (modeText == "1") return NumberingMode::PerRegisterMonth;
    return NumberingMode::Other;
}

// Both layouts fill the same five places after the second dash: "127" gives "00127" yearly, "12"
// gives " 0012" per register and month. The blank is what later tells the two kinds apart. Mode
// Other is written in the yearly layout.
std::string BuildDocumentNumber(int group, std::string_view monthText, NumberingMode mode,
                                std::string_view counterText, std::string_view suffix) {
    std::string n = TwoDigits(group) + "-" + std::string(monthText);
    if (mode == NumberingMode::PerRegisterMonth)
        n += "- " + PadLeftWithChar(counterText, 4, "0");
    else
        n += "-" + PadLeftWithChar(counterText, 5, "0");
    return n + std::string(suffix);
}

bool IsNewMonth(int documentsInMonth, int currentMonth) {
    return documentsInMonth == 0 || (documentsInMonth == 1 && currentMonth == 1);
}

std::string NewMonthSettingsText(const std::string& monthName) {
    return "Nowy dowód za miesiąc " + monthName + " ." + "\r\r" +
           "W ustawieniach programu wybrana domyślna numeracja dowodów." + "\r" +
           "Zaleca się zmianę domyślnych ustawień programu." + "\r" +
           "Wybierz opcję numeracji od 1 dla każdego rejestru w miesiącu. " + "\r\r" +
           "Czy uruchomić ustawienia programu ?";
}

std::string NewMonthQuestionText(const std::string& monthName, bool monthly) {
    return "Nowy dowód za miesiąc " + monthName + " ." + "\r\r" +
           (monthly ? "Numeracja dowodów od 1 dla każdego rejestru w miesiącu. " : "Domyślna numeracja dowodów. ") +
           "\r\r" + "Otworzyć nowy miesiąc i dodać nowy dowód ?";
}

// A date of 2024-01-31 taken into February 2024 gives 2024-02-29. The days are compared as texts,
// which is right only while both have two digits. A date shorter than ten characters counts as day
// 01.
std::string NewDocumentDate(const std::string& documentDate, const std::string& todayIso, int year, int month) {
    const std::string date = documentDate.empty() ? todayIso : documentDate;
    std::string day = date.size() >= 10 ? date.substr(8, 2) : "01";
    const std::string last = qz::shared::LastDayOfMonthText(month, year);
    if (day > last) day = last;
    return std::to_string(year) + "-" + TwoDigits(month) + "-" + day;
}

// Zero is tested after the padding, so a typed "0" and "0000" are treated alike: with proposal 12
// both give "0012".
std::string NumberDialogCounterText(std::string_view typed, int proposal) {
    std::string t = PadLeftWithChar(typed, 4, "0");
    if (t == "0000") t = PadLeftWithChar(std::to_string(proposal), 4, "0");
    return t;
}

// Padding to 15 first keeps every cut below within the text, since substr throws when it starts
// past the end. "20-03- 0012-ZAV" with "0015" becomes "20-03- 0015-ZAV".
std::string NumberWithCounter(std::string_view number, std::string_view counter4) {
    const std::string n = PadRightToLength(number, 15);
    return n.substr(0, 2) + "-" + n.substr(3, 2) + "- " + std::string(counter4) + n.substr(11, 4);
}

// With proposal 12, a typed 15 is handed back as 15, while a typed 5 gives 11, the counter as it
// stood before the proposal.
int NumberDialogCounterOnClose(int typed, int proposal) { return typed >= proposal ? typed : proposal - 1; }

// --- Month counters ---------------------------------------------------------------------------

int ReadMonthCounter(const std::string& yearFolder, int group, int month) {
    Table t;
    t.Open(yearFolder, files::MonthCounters);
    if (t.Locate("GrDow", {Value(std::int64_t(group))})) return static_cast<int>(t.FieldByName(CounterField(month)).AsInt());
    // The row is written even though the caller only reads, because StoreMonthCounter refuses a
    // group that has none.
    t.Append();
    t.SetField("GrDow", Value(std::int64_t(group)));
    for (int m = 1; m <= 12; ++m) t.SetField(CounterField(m), Value(std::int64_t(0)));
    t.Post();
    return 0;
}

bool StoreMonthCounter(const std::string& yearFolder, int group, int month, int value) {
    // Another month has no counter field, so it is turned away before the table is opened.
    if (month < 1 || month > 12) return false;
    Table t;
    t.Open(yearFolder, files::MonthCounters);
    if (!t.Locate("GrDow", {Value(std::int64_t(group))})) return false;
    // An equal value is not written either. A lower number entered by hand therefore cannot pull
    // the counter back and cause later numbers to repeat.
    if (t.FieldByName(CounterField(month)).AsInt() >= value) return false;
    t.Edit();
    t.SetField(CounterField(month), Value(std::int64_t(value)));
    t.Post();
    return true;
}

int HighestStoredMonthNumber(const std::string& yearFolder, const std::string& registerFile, int group, int month) {
    if (!Table::Exists(yearFolder, registerFile)) return 0;
    Table t;
    t.Open(yearFolder, registerFile);
    const int f = t.FieldIndex("DOWOD");
    // The blank at the end keeps yearly numbers out: "20-03-00127-ZAV" differs from "20-03- " at
    // the seventh character.
    const std::string prefix = TwoDigits(group) + "-" + TwoDigits(month) + "- ";
    int highest = 0;
    t.ForEachRowByRowId([&](const Table::RowReader& row) {
        if (row.IsNull(f)) return;
        const std::string_view dowod = row.Text(f);
        // The digits occupy characters 8-11, so a shorter text has no complete counter.
        if (dowod.size() < 11 || dowod.substr(0, prefix.size()) != prefix) return;
        const std::string_view digits = dowod.substr(7, 4);
        // Checked before std::stoi, which throws on a text that does not start with a number; four
        // digits always fit an int.
        if (!std::all_of(digits.begin(), digits.end(), [](char ch) { return ch >= '0' && ch <= '9'; })) return;
        highest = std::max(highest, std::stoi(std::string(digits)));
    });
    return highest;
}

// With a stored counter of 11 and a highest register number of 12 the result is 12, so the next
// proposal is 13. The stored counter itself is not corrected here.
int MonthCounterInUse(const std::string& yearFolder, const std::string& registerFile, int group, int month) {
    const int counter = ReadMonthCounter(yearFolder, group, month);
    return std::max(counter, HighestStoredMonthNumber(yearFolder, registerFile, group, month));
}

std::optional<int> GiveBackMonthCounter(const std::string& yearFolder, std::string_view dowod, bool* lowered) {
    if (lowered) *lowered = false;
    if (dowod.size() < 11) return std::nullopt;
    // Five places are cut and blanks removed: " 0012" leaves four digits and goes on, while a
    // yearly "00127" keeps five and is refused, so deleting a yearly number never touches the
    // month counters.
    const std::string counter = RemoveSpaces(dowod.substr(6, 5));
    if (counter.size() != 4 || !std::all_of(counter.begin(), counter.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
        return std::nullopt;
    const int deleted = std::stoi(counter);
    const int group = RegisterGroupOf(dowod);
    const std::string monthText(dowod.substr(3, 2));
    const int month = std::all_of(monthText.begin(), monthText.end(), [](char ch) { return ch >= '0' && ch <= '9'; })
                          ? std::stoi(monthText)
                          : 0;
    // The deleted counter is still returned when the month is unusable or the group has no row;
    // only `lowered` tells whether the table changed.
    if (month < 1 || month > 12) return deleted;
    Table t;
    t.Open(yearFolder, files::MonthCounters);
    if (!t.Locate("GrDow", {Value(std::int64_t(group))})) return deleted;
    const auto stored = t.FieldByName(CounterField(month)).AsInt();
    // Only the last number is given back: deleting 12 while the counter is 12 stores 11, but with
    // the counter at 14 the gap stays, since lowering it would offer 14 a second time.
    if (stored == deleted && stored > 0) {
        t.Edit();
        t.SetField(CounterField(month), Value(std::int64_t(stored - 1)));
        t.Post();
        if (lowered) *lowered = true;
    }
    return deleted;
}

// --- Counters of the working context --------------------------------------------------------

std::string CountersYearFolder(const WorkingContext& c) { return YearFolderOf(c); }

// DocumentGroupCode and CurrentMonth must be set before the call in numbering per register and
// month. NextRegisterNumber is worked out anew from the table and the register each time, so
// repeated calls without a save propose the same number.
void ProposeNextDocumentNumber(WorkingContext& c) {
    switch (NumberingModeOf(c.MonthlyRegisterNumbering)) {
    case NumberingMode::Yearly: c.DialogText = std::to_string(c.NextDocumentLp); break;
    case NumberingMode::PerRegisterMonth: {
        c.NextRegisterNumber = MonthCounterInUse(CountersYearFolder(c), files::Register, c.DocumentGroupCode, c.CurrentMonth);
        // The counter has four places in a number, so at 9999 it is not raised: the user is warned
        // and 9999 is proposed again.
        if (c.NextRegisterNumber >= MonthCounterLimit) {
            ShowWarning("Uwaga !",
                        "Przekroczona maksymalna wartość nr rejestru w miesiącu : " + std::to_string(c.NextRegisterNumber) +
                            "\r" + "Program blokuje możliwość wprowadzania większych liczb." + "\r\r" +
                            "Program zapamiętuje największy ostatnio wprowadzony numer." + "\r" +
                            "Jeśli liczba 9999 została wprowadzona przypadkowo " + "\r" +
                            "numery nowych dowodów należy wprowadzić \"ręcznie\".");
            c.NextRegisterNumber = MonthCounterLimit;
        } else {
            ++c.NextRegisterNumber;
        }
        c.DialogText = std::to_string(c.NextRegisterNumber);
        break;
    }
    case NumberingMode::Other: break;
    }
}

void RaiseDocumentCounters(WorkingContext& c) {
    ++c.DocumentCount;
    ++c.NextDocumentLp;
}

// Reverses one earlier raise, so it may be called only once for each number that was proposed and
// then dropped.
void CancelDocumentCounters(WorkingContext& c) {
    --c.DocumentCount;
    --c.NextDocumentLp;
    --c.NextRegisterNumber;
}

void GiveBackDuplicateCount(WorkingContext& c) { GiveBackDuplicateCount(c.DocumentCount); }

void GiveBackDuplicateCount(int& documentCount) { --documentCount; }

bool RaiseLastDocument(std::string& lastNumber, std::string& lastDate, const std::string& number,
                       const std::string& date) {
    // A document with the same date does not replace the earlier one. Comparing texts gives the
    // order of time because the dates are written year, month, day with leading zeros; an empty
    // last date gives way to any date.
    if (!(date > lastDate)) return false;
    lastNumber = number;
    lastDate = date;
    return true;
}

bool RaiseLastDocument(WorkingContext& c, const std::string& number, const std::string& date) {
    return RaiseLastDocument(c.LastDocumentNumber, c.LastDocumentDate, number, date);
}

void GiveBackDeletedCounters(WorkingContext& c, int nrlp, int nrlpdata) {
    GiveBackDeletedCounters(c.DocumentCount, c.NextDocumentLp, nrlp, nrlpdata);
}

// With counters 40 and 38, deleting the row with NRLPDATA 40 and NRLP 38 leaves 39 and 37. A row
// with NRLPDATA 39 changes nothing, even if its NRLP is the highest.
bool GiveBackDeletedCounters(int& documentCount, int& nextDocumentLp, int nrlp, int nrlpdata) {
    if (documentCount != nrlpdata) return false;
    --documentCount;
    if (nrlp == nextDocumentLp) --nextDocumentLp;
    return true;
}

std::optional<int> ReadLastEntryId(const std::string& yearFolder) {
    // A failed read ends in a warning and an empty result, kept apart from the 0 of an empty
    // table; a caller that took the failure for 0 would hand out entry numbers already in use.
    try {
        Table t;
        t.Open(yearFolder, files::Entries);
        const int idx = t.FieldIndex("IDNOTY");
        std::int64_t last = 0;
        // Every row is compared, so the result does not depend on the order in which the table
        // returns them.
        t.ForEachRow([&](const std::vector<Value>& row) { last = std::max(last, row[idx].AsInt()); });
        return static_cast<int>(last);
    } catch (const std::exception& e) {
        ShowWarning("Uwaga !", std::string(e.what()) + "\r\r" + "Problem podczas próby otwarcia zbioru : " +
                                   std::string(files::Entries));
        return std::nullopt;
    }
}

// The counters go up before the proposal, so NextDocumentLp at 126 yields 127, and group 20 in
// month "03" gets 20-03-00127-ZAV under yearly numbering. A caller that then drops the number has
// to take the raise back.
std::string TakeNextDocumentNumber(WorkingContext& c, int group, std::optional<std::string> suffix) {
    RaiseDocumentCounters(c);
    // Filled in beforehand because the proposal leaves DialogText alone in mode Other, which would
    // otherwise put an old text into the number.
    c.DialogText = std::to_string(c.NextDocumentLp);
    // The proposal reads its group from the context, so the requested group stands in for the call
    // and the caller's own is put back afterwards.
    const int saved = c.DocumentGroupCode;
    c.DocumentGroupCode = group;
    ProposeNextDocumentNumber(c);
    c.DocumentGroupCode = saved;
    // Mode Other is numbered as yearly here, matching the yearly counter placed in DialogText
    // above.
    const NumberingMode mode = NumberingModeOf(c.MonthlyRegisterNumbering) == NumberingMode::PerRegisterMonth
                                   ? NumberingMode::PerRegisterMonth
                                   : NumberingMode::Yearly;
    return BuildDocumentNumber(group, c.CurrentMonthText, mode, c.DialogText, suffix ? *suffix : GroupSuffix(group));
}

}  // namespace qz::core
