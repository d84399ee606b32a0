/*
 * Keeps the table of a company's years and turns the row chosen in the year dialog into the period
 * held in a PeriodContext. The two YearProgram records carry the differences between the programs,
 * so the functions take one instead of branching on the program. EnsureYearList creates a missing
 * table, ReadYearList then supplies the rows that the focus, the checks and ClosePeriod work on.
 * PrepareDates has to come before ClosePeriod, which composes the print date in the order stored
 * in DateOrderIsYmd.
 */
#include "shared/YearList.h"

#include <QDate>
#include <QLocale>
#include <algorithm>
#include <cctype>
#include <filesystem>

#include "platform/db/Table.h"
#include "platform/db/TableAside.h"
#include "platform/os/Paths.h"
#include "platform/ui/MessagePort.h"

namespace qz::shared {

using qz::db::Table;
using qz::db::Value;
using qz::ui::MessageKind;

namespace {

bool FolderExists(const std::string& path) {
    std::error_code ec;
    // The error_code form makes a missing or unreadable path answer false instead of throwing in
    // the middle of the folder scan.
    return std::filesystem::is_directory(path, ec);
}

void Warn(const std::string& caption, const std::string& text) {
    qz::ui::Messages().Show(MessageKind::WarningOk, caption, text);
}

std::string TwoDigits(int n) {
    std::string s = std::to_string(n);
    return n < 10 ? "0" + s : s;
}

// Strips spaces only; a tab stays in the text, and CheckNewYear then refuses it as not a number. A
// text of nothing but spaces comes back empty.
std::string Trimmed(const std::string& s) {
    auto b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    auto e = s.find_last_not_of(' ');
    return s.substr(b, e - b + 1);
}

// Tail of the range and system-date messages: why older years are not served.
std::string OlderYearsText(int minimalYear) {
    return "Ze względu na zmianę struktury baz danych w tej wersji programu\r"
           "minimalnym rokiem do obsługi jest rok " +
           std::to_string(minimalYear) +
           "\r"
           "Dla lat wcześniejszych należy użyć starszych wersji programu,\r"
           "chyba że lata te zostały otwarte na nowszych wersjach programu.";
}

}  // namespace

const YearProgram& BookkeepingYears() {
    // The values go in by position. The four numbers are scanFrom, minYearOnClose,
    // minimalYearOnClose and minYearAdd in that order, and swapping two of them would still
    // compile.
    static const YearProgram p{Program::Bookkeeping, "Lataksqz.db", true, "", 2008, 2000, 2008, 2000, "Lataks.db",
                               false, true, "https://www.qztek.pl/pomoc/obsluga-firm"};
    return p;
}

const YearProgram& WarehouseYears() {
    // The empty oldListFile makes EnsureYearList skip the removal of an old list.
    static const YearProgram p{Program::Warehouse, "Lataks_m.db", false, ".MRQ", 2011, 2011, 2011, 2000, "",
                               true, false, "https://www.qztek.pl/pomoc/varoror/magazyny"};
    return p;
}

const YearProgram& YearsOf(Program p) { return p == Program::Warehouse ? WarehouseYears() : BookkeepingYears(); }

qz::db::TableDef YearListLayout(const YearProgram& p) {
    using namespace qz::db;
    TableDef def;
    def.fileName = p.listFile;
    def.fields = {I("Rok"), I("Iloscdow"), A("Ostdow", 15), A("Ostdata", 10)};
    // ReadYearList finds this column by name, so one reader serves the layouts with and without
    // it.
    if (p.hasTransmisja) def.fields.push_back(I("Transmisja"));
    def.primaryKey = {"Rok"};
    return def;
}

const std::vector<std::string>& MonthBoxNames() {
    static const std::vector<std::string> names = {"STYCZEŃ", "LUTY",     "MARZEC",   "KWIECIEŃ",
                                                   "MAJ",     "CZERWIEC", "LIPIEC",   "SIERPIEŃ",
                                                   "WRZESIEŃ", "PAŹDZIERNIK", "LISTOPAD", "GRUDZIEŃ"};
    return names;
}

std::string CommonFolder(const std::string& companyDataPath) { return qz::os::JoinPath(companyDataPath, "WSPOLNY"); }

std::string YearFolder(const YearProgram& p, const std::string& companyDataPath, int year) {
    return qz::os::JoinPath(companyDataPath, std::to_string(year) + p.folderSuffix);
}

std::string YearRangeMessage(int buildYear, int lowYear, int minimalYear, const std::string& readYearText) {
    std::string t = " - Błędny zapis\r - Wprowadź poprawnie rok (liczby " + std::to_string(lowYear) + ".." +
                    std::to_string(buildYear) + ").   \r - Uaktualnij wersję programu na nowy rok. \r\r";
    // ReportNewYear passes an empty text because a refused new year causes no other year to be
    // read; ClosePeriod passes the year it falls back to.
    if (!readYearText.empty()) t += " - Program wczyta dane za rok " + readYearText + "\r\r";
    return t + OlderYearsText(minimalYear);
}

bool EnsureYearList(const YearProgram& p, PeriodContext& c) {
    const std::string folder = CommonFolder(c.CompanyDataPath);
    // An existing list ends the work before DataYearText is touched, so the caller's choice of
    // year survives a normal start.
    if (Table::Exists(folder, p.listFile)) return false;
    if (c.CurrentCompanySymbol != "WZOR")
        Warn("Uwaga !", "Program sprawdza istnienie folderów rocznych od " + std::to_string(p.scanFrom) +
                            " r.\rIstnieje możliwość wczytania wcześniejszych lat pod warunkiem \r"
                            "przeprowadzenia transmisji danych na poprzednich wersjach programu.");
    // The list is built whole beside its name and only then takes it: an interrupted
    // start leaves no list short of the company's years, and the next start builds it.
    c.DataYearText = std::to_string(c.BuildYear);
    // Stays false when the build throws or another copy installs its list first. DataYearText
    // already holds the build year in both cases.
    bool installed = false;
    try {
        installed = qz::db::BuildTableAside(folder, YearListLayout(p), [&](Table& t) {
            std::int64_t rows = 0;
            auto add = [&](int year) {
                t.Append();
                t.SetField("Rok", year);
                // Rows made here start at 0, while AppendYear leaves the field unset; ReadYearList
                // keeps that difference.
                if (p.hasTransmisja) t.SetField("Transmisja", 0);
                t.Post();
                ++rows;
            };
            // The build year is added without looking for its folder, so a new list is never
            // empty. The loop stops one year short of it, which keeps the key unique: with
            // BuildYear 2019 and scanFrom 2008 it tries 2008 to 2018.
            add(c.BuildYear);
            for (int y = p.scanFrom; y < c.BuildYear; ++y)
                if (FolderExists(YearFolder(p, c.CompanyDataPath, y))) add(y);
            return rows;
        });
    } catch (const std::exception& e) {
        Warn("Uwaga !", std::string(e.what()) + "\r\rProblem podczas próby zapisu zbioru : " + p.listFile +
                            "\rW lokalizacji : " + folder + "\\" + p.listFile);
        return false;
    }
    if (!installed) return false;  // another copy of the program made the list meanwhile
    // The old list goes only after the new one is in place. A failed deletion is just a warning,
    // and the function still returns true because the new list exists.
    if (!p.oldListFile.empty() && Table::Exists(folder, p.oldListFile)) {
        try {
            Table::Delete(folder, p.oldListFile);
        } catch (const std::exception& e) {
            Warn("Uwaga !", std::string(e.what()) + "\r\rWystąpił błąd.\rZbiór " + p.oldListFile +
                                " tworzony podczas transmisji już istnieje.");
        }
    }
    return true;
}

std::vector<YearRow> ReadYearList(const YearProgram& p, const std::string& companyDataPath) {
    std::vector<YearRow> rows;
    Table t;
    try {
        // Only DbError is turned into an empty result; other exceptions reach the caller.
        t.Open(CommonFolder(companyDataPath), p.listFile);
    } catch (const qz::db::DbError&) {
        return rows;
    }
    // Positions are looked up once, before the scan. A negative one marks a column the table
    // lacks, and for the optional columns the row then keeps its default value.
    const int iRok = t.FieldIndex("Rok"), iIl = t.FieldIndex("Iloscdow"), iDow = t.FieldIndex("Ostdow"),
              iData = t.FieldIndex("Ostdata"), iTr = t.FieldIndex("Transmisja");
    t.ForEachRow([&](const std::vector<Value>& v) {
        YearRow r;
        r.Rok = static_cast<int>(v[iRok].AsInt());
        if (iIl >= 0) r.Iloscdow = static_cast<int>(v[iIl].AsInt());
        if (iDow >= 0) r.Ostdow = v[iDow].AsString();
        if (iData >= 0) r.Ostdata = v[iData].AsString();
        // A null stays an empty optional, so a row added by hand can be told from one whose count
        // is 0.
        if (iTr >= 0 && !v[iTr].IsNull()) r.Transmisja = static_cast<int>(v[iTr].AsInt());
        rows.push_back(std::move(r));
    });
    return rows;
}

int RowToFocus(const std::vector<YearRow>& rows, const std::string& dataYearText) {
    if (rows.empty()) return -1;
    int year = 0;
    try {
        // stoi throws on an empty, non-numeric or too large text. The year then becomes 0, which
        // normally matches no row, and the last row is taken; in key order that is the latest
        // year.
        year = std::stoi(Trimmed(dataYearText));
    } catch (...) {
        year = 0;
    }
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].Rok == year) return static_cast<int>(i);
    return static_cast<int>(rows.size()) - 1;
}

int MonthOfLastDocument(const YearRow& row) {
    // Seven characters are the fewest that hold a month at positions 5 and 6. "2019-03-15" yields
    // "03" and so 3, while a month of "13" ends as 0.
    if (row.Ostdata.size() < 7) return 0;
    const std::string mm = row.Ostdata.substr(5, 2);
    if (!std::isdigit(static_cast<unsigned char>(mm[0])) || !std::isdigit(static_cast<unsigned char>(mm[1])))
        return 0;
    const int m = std::stoi(mm);
    return (m >= 1 && m <= 12) ? m : 0;
}

NewYearCheck CheckNewYear(const YearProgram& p, const PeriodContext& c, const std::string& text,
                          const std::vector<YearRow>& rows, int* year) {
    // With blankYearBoxIsEmpty set, " 2015" counts as Empty; without it the same text is trimmed
    // and read as 2015.
    if (text.empty() || (p.blankYearBoxIsEmpty && text[0] == ' ') || Trimmed(text).empty()) return NewYearCheck::Empty;
    const std::string t = Trimmed(text);
    // Digits only, so a sign is refused as well. The limit of nine digits keeps stoi from
    // overflowing, since 999999999 still fits an int of 32 bits.
    if (!std::all_of(t.begin(), t.end(), [](char ch) { return std::isdigit(static_cast<unsigned char>(ch)); }) ||
        t.size() > 9)
        return NewYearCheck::NotANumber;
    const int y = std::stoi(t);
    // Written before the remaining checks so that AddYearFromBox can focus a year that already
    // exists. After Empty or NotANumber the caller's variable is unchanged.
    if (year) *year = y;
    // Duplicates are looked for before the range, so a listed year outside the limits is reported
    // as existing.
    for (const auto& r : rows)
        if (r.Rok == y) return NewYearCheck::Exists;
    if (y < p.minYearAdd || y > c.BuildYear) return NewYearCheck::OutOfRange;
    return NewYearCheck::Acceptable;
}

void ReportNewYear(NewYearCheck verdict, const PeriodContext& c, const std::string& text) {
    switch (verdict) {
        case NewYearCheck::Exists:
            Warn("Uwaga BŁĄD !", "Istniejący zapis.");
            break;
        case NewYearCheck::OutOfRange:
            // The lower bound 2000 is repeated here because no YearProgram is passed in. It equals
            // minYearAdd of both programs and has to change together with it.
            Warn("Uwaga BŁĄD !", YearRangeMessage(c.BuildYear, 2000, 2008, ""));
            break;
        case NewYearCheck::NotANumber:
            qz::ui::Messages().Show(MessageKind::Error, "Błąd", "'" + text + "' is not a valid integer value");
            break;
        default:
            break;
    }
}

void AppendYear(const YearProgram& p, const std::string& companyDataPath, int year) {
    Table t;
    t.Open(CommonFolder(companyDataPath), p.listFile);
    t.Append();
    t.SetField("Rok", year);
    // A refused row, such as a duplicate key, is cancelled so that the table is not left in the
    // middle of an append; the error then goes on to the caller.
    try {
        t.Post();
    } catch (...) {
        t.Cancel();
        throw;
    }
}

int AddYearFromBox(const YearProgram& p, PeriodContext& c, const std::string& text, int* focusYear) {
    const auto rows = ReadYearList(p, c.CompanyDataPath);
    int year = 0;
    const NewYearCheck v = CheckNewYear(p, c, text, rows, &year);
    if (v == NewYearCheck::Exists && focusYear) *focusYear = year;
    if (v != NewYearCheck::Acceptable) {
        ReportNewYear(v, c, text);
        return 0;
    }
    if (!qz::ui::Messages().Show(MessageKind::InformationYesNo, "UWAGA !!! - Nowy rok ", "Czy chcesz dodać nowy rok ?"))
        return 0;
    // An error here passes through to the caller, and focusYear is not yet set to the new year.
    AppendYear(p, c.CompanyDataPath, year);
    if (focusYear) *focusYear = year;
    return year;
}

void RemoveYear(const YearProgram& p, const std::string& companyDataPath, int year) {
    Table t;
    t.Open(CommonFolder(companyDataPath), p.listFile);
    // A year that is not in the list is no error; nothing is deleted.
    if (t.FindKey({Value(year)})) t.Delete();
}

// True means the operator agreed, not that a row was found and removed.
bool RemoveYearAsked(const YearProgram& p, const std::string& companyDataPath, int year) {
    const std::string text =
        "Usuwany jest tylko zapis z listy.\r\rProcedura nie usuwa baz danych i jest przeznaczona do \r"
        "usunięcia np.błędnie dodanego roku do listy.\r\rCzy chcesz usunąć rok " +
        std::to_string(year) + " z listy ?";
    if (!qz::ui::Messages().Show(MessageKind::InformationYesNo, "UWAGA !!! - Kasowanie zapisu ", text)) return false;
    RemoveYear(p, companyDataPath, year);
    return true;
}

// For 2019, 3, 5 and "-" the result is "2019-03-05" with ymd and "05-03-2019" without it. The
// parts are not checked for being a real date.
std::string ComposePrintDate(int year, int month, int day, bool ymd, const std::string& sep) {
    char y[8];
    std::snprintf(y, sizeof y, "%04d", year);
    if (ymd) return std::string(y) + sep + TwoDigits(month) + sep + TwoDigits(day);
    return TwoDigits(day) + sep + TwoDigits(month) + sep + y;
}

double DateValue(int year, int month, int day) {
    const QDate d(year, month, day);
    // An impossible date such as 30 February gives 0, the same value as 1899-12-30 itself.
    // 1900-01-01 gives 2.
    if (!d.isValid()) return 0;
    return static_cast<double>(QDate(1899, 12, 30).daysTo(d));
}

bool ShortFormatIsDayFirst(const std::string& qtPattern) {
    // Format a date whose parts are all two digits or more; the fifth character is
    // a digit only when the pattern starts with the year.
    const QString s = QDate(2019, 11, 15).toString(QString::fromStdString(qtPattern));
    if (s.size() < 5) return true;
    // "dd.MM.yyyy" gives "15.11.2019", whose fifth character is the digit 1, so the answer is
    // true. "yyyy-MM-dd" gives "2019-11-15" with "-" in that place, so the answer is false.
    return s[4].isDigit();
}

void PrepareDates(const YearProgram& p, PeriodContext& c) {
    if (c.CurrentYear < 2000)
        Warn("Uwaga !", "Sprawdź datę systemową w komputerze.\rProgram wskazuje na rok :" +
                            std::to_string(c.CurrentYear) + "\r" + OlderYearsText(p.minimalYearOnClose));
    // Characters 4 and 7 are replaced whatever they are and anything past the tenth is dropped:
    // "2019.11.15 10:00" becomes "2019-11-15". A shorter text is left as it is.
    if (c.TodayIso.size() >= 10)
        c.TodayIso = c.TodayIso.substr(0, 4) + "-" + c.TodayIso.substr(5, 2) + "-" + c.TodayIso.substr(8, 2);
    const std::string pattern = c.ShortDateFormat.empty()
                                    ? QLocale::system().dateFormat(QLocale::ShortFormat).toStdString()
                                    : c.ShortDateFormat;
    c.DateOrderIsYmd = !ShortFormatIsDayFirst(pattern);
}

void ClosePeriod(const YearProgram& p, PeriodContext& c, bool confirmed, const YearRow* focused,
                 const std::vector<YearRow>& rows, int monthIndex, int printYear, int printMonth, int printDay) {
    // The flag is only recorded. The period below is written for a cancelled dialog too, so
    // callers have to look at DialogConfirmed themselves.
    c.DialogConfirmed = confirmed;
    // Without a focused row the year is 0, which lies below minYearOnClose and leads into the
    // fallback to the build year.
    int year = focused ? focused->Rok : 0;
    const YearRow* used = focused;
    if (year > c.BuildYear || year < p.minYearOnClose) {
        // A year this version cannot serve: the build year is read instead, with the
        // counters of its own row (none when the list lacks it).
        year = c.BuildYear;
        c.CurrentYear = year;
        c.CurrentYearText = std::to_string(year);
        // The counters of the refused row must not be shown under the build year, so the pointer
        // is cleared before the search.
        used = nullptr;
        for (const auto& r : rows)
            if (r.Rok == year) used = &r;
        Warn("Uwaga BŁĄD !", YearRangeMessage(c.BuildYear, p.minYearOnClose, p.minimalYearOnClose, c.CurrentYearText));
    } else {
        c.CurrentYear = year;
        c.CurrentYearText = std::to_string(year);
    }
    c.DocumentCount = used ? used->Iloscdow : 0;
    c.LastDocumentNumber = used ? used->Ostdow : std::string();
    c.LastDocumentDate = used ? used->Ostdata : std::string();

    // Keeps both name lookups in bounds when the month box has no selection and reports -1.
    monthIndex = std::clamp(monthIndex, 0, 11);
    c.CurrentMonth = monthIndex + 1;
    // The two lists count differently: March is MonthNames[3] but MonthBoxNames()[2]. A context
    // list too short for the month falls back to the box names.
    c.CurrentMonthName = c.CurrentMonth < static_cast<int>(c.MonthNames.size())
                             ? c.MonthNames[static_cast<std::size_t>(c.CurrentMonth)]
                             : MonthBoxNames()[static_cast<std::size_t>(monthIndex)];
    c.CurrentMonthText = TwoDigits(c.CurrentMonth);

    // With no print date given, the earlier PrintDate and PrintDateValue stay in the context.
    if (printYear > 0) {
        c.PrintDate = ComposePrintDate(printYear, printMonth, printDay, c.DateOrderIsYmd, c.DateSeparator);
        if (p.readBackPrintDateValue) c.PrintDateValue = DateValue(printYear, printMonth, printDay);
    }
}

}  // namespace qz::shared
