// The check before an e-report is written: every value the annex's schema
// requires that is empty, too long or of the wrong form.
#include <QDate>
#include <QString>
#include <cmath>
#include <regex>

#include "core/SharedProcedures.h"
#include "core/WorkingContext.h"
#include "platform/os/Text.h"
#include "statements/EReportXml.h"

namespace qz::statements {

namespace {

std::string Field(const EReportInput& in, const char* field) { return EReportIntroText(in, field); }
// A field that is missing, empty or not a number reads as 0, so the flag tests in EReportFaults
// treat all three as not set.
long long Flag(const EReportInput& in, const char* field) { return EReportIntroInt(in, field); }

// A one-line value as the schema's token types see it: tab, line feed and
// carriage return made blanks, blanks at the ends dropped, runs inside made one.
std::u32string Collapsed(std::u32string chars) {
    std::u32string out;
    for (char32_t c : chars) {
        const bool blank = c == U' ' || c == U'\t' || c == U'\n' || c == U'\r';
        // A blank is kept only after a character that is not one, so blanks at the start never get
        // in and a run leaves a single space: " a", tab, tab, "b " becomes "a b " here.
        if (!blank) out.push_back(c);
        else if (!out.empty() && out.back() != U' ') out.push_back(U' ');
    }
    // The loop never leaves two spaces in a row, so one pop clears the end. A text of blanks alone
    // comes out empty, which Token reports through Void.
    if (!out.empty() && out.back() == U' ') out.pop_back();
    return out;
}

std::string Limit(std::size_t max) { return std::to_string(max); }

// Collects the faults in the order the checks are made, which is also the order the operator reads
// them in. Token, Memo and Date each add at most one fault per call, because their tests exclude
// one another.
class Faults {
public:
    void Add(std::string item, std::string text, bool warningOnly = false) {
        list_.push_back({std::move(item), std::move(text), warningOnly});
    }
    // A text that holds something but nothing the file can carry.
    void Void(const std::string& item, const std::string& label) {
        Add(item, "Pole bez treści: " + label + " (same odstępy lub znaki, których plik XML nie przeniesie).");
    }
    // A one-line text of the company's data, judged as written: required, at
    // most `max` characters once its blanks are collapsed.
    void Token(const std::string& item, const std::string& label, const std::string& value, std::size_t max,
               bool required = true) {
        // The raw value and the collapsed one are both needed: an empty value means nothing was
        // entered, while an entered value that collapses to nothing gets the Void message. An
        // optional field may be empty, but one filled with blanks alone is still reported.
        const std::u32string v = Collapsed(EReportValueChars(value));
        if (value.empty()) {
            if (required) Add(item, "Brak danych: " + label + ".");
        } else if (v.empty()) {
            Void(item, label);
        } else if (v.size() > max) {
            Add(item, "Za długie pole: " + label + " (najwyżej " + Limit(max) + " znaków).");
        }
    }
    // A memo of the introduction, judged as written: at most 3500 characters
    // with the `added` blank some items are written with, a line end counting one.
    void Memo(const std::string& item, const std::string& label, const std::string& value, bool required,
              std::size_t added = 0) {
        // The blank the writer adds uses up part of the limit, so with `added` 1 the memo may hold
        // 3499 characters, and the message names that figure. Unlike Token, nothing is collapsed
        // here: inner and trailing blanks count.
        const std::size_t max = 3500 - added;
        if (value.empty()) {
            if (required) Add(item, "Brak danych: " + label + ".");
        } else if (const std::size_t n = EReportValueChars(value).size(); n == 0) {
            Void(item, label);
        } else if (n > max) {
            Add(item, "Za długi opis: " + label + " (najwyżej " + Limit(max) + " znaków).");
        }
    }
    // A date "yyyy-mm-dd" within the schema's range.
    void Date(const std::string& item, const std::string& label, const std::string& value, int firstYear,
              int lastYear) {
        // The pattern fixes the shape and QDate the calendar: "2023-02-30" matches the pattern but
        // is no valid date. Both year bounds are inclusive, so with firstYear 1995 a date in 1995
        // passes and one in 1994 fails.
        static const std::regex form("\\d{4}-\\d{2}-\\d{2}");
        const QDate d = QDate::fromString(QString::fromStdString(value), "yyyy-MM-dd");
        if (value.empty()) {
            Add(item, "Brak daty: " + label + ".");
        } else if (!std::regex_match(value, form) || !d.isValid() || d.year() < firstYear || d.year() > lastYear) {
            Add(item, "Błędna data: " + label + " (" + value + ").");
        }
    }
    // Moves the list out of the collector, so it is called once, after the last check.
    std::vector<EReportFault> Take() { return std::move(list_); }

private:
    std::vector<EReportFault> list_;
};

}  // namespace

// EReportFaults uses this whole text as the text of its one warning, so it also turns up inside
// EReportFaultsText.
std::string MergerMethodText() {
    return qz::core::MessageLines({"Uzupełnij dane w polu P_6B ",
                                   "Wskazanie zastosowanej metody rozliczenia połączenia (nabycia, łączenia udziałów)", "",
                                   "Pole nie może być puste.", "",
                                   "Po uzupełnieniu, ponownie wygeneruj plik <Utwórz *.XML>"});
}

// Runs every check without stopping at the first fault, so the operator gets the full list at
// once. The records in `in` must be loaded beforehand, as nothing is read from the tables here.
// The result can hold an entry marked warningOnly, so a list that is not empty does not by itself
// mean the file would be invalid.
std::vector<EReportFault> EReportFaults(const EReportInput& in) {
    Faults f;
    const EReportCompany& c = in.company;
    // The company and its address, each text as the writer writes it.
    const std::size_t name = EReportValueChars(qz::core::RemoveThreeChars(c.name, "&", "\"", ";")).size();
    // The raw name decides whether anything was entered, the cleaned length whether anything is
    // left to write: a name of "&;" is not empty, yet has length 0 and is reported as void. Blanks
    // are not collapsed in the name, so they count towards the 2000.
    if (c.name.empty())
        f.Add("NAZWAU", "Brak danych: nazwa firmy.");
    else if (name == 0)
        f.Void("NAZWAU", "nazwa firmy");
    else if (name > 2000)
        f.Add("NAZWAU", "Za długie pole: nazwa firmy (najwyżej 2000 znaków).");
    // The converted voivodeship is judged rather than the stored one, because the conversion is
    // what goes into the file.
    f.Token("WOJEWU", "województwo", EReportVoivodeship(c.voivodeship), 36);
    f.Token("POWIATU", "powiat", c.district, 36);
    f.Token("Gmina", "gmina", c.commune, 36);
    // The street and the flat number are the two address parts that may be left empty; the others
    // are required.
    f.Token("Ulica", "ulica", c.street, 210, false);
    f.Token("Nrdom", "numer domu", c.house, 10);
    f.Token("Nrlok", "numer lokalu", c.flat, 10, false);
    f.Token("Miejsc", "miejscowość", c.town, 90);
    f.Token("KODP", "kod pocztowy", c.postcode, 15);
    f.Token("POCZTAU", "poczta", c.postOffice, 50);

    // Identification.
    if (in.annex == Annex::Other) {
        // The code is looked at for this annex alone; with the others an empty or unknown PKD
        // raises no fault.
        const std::string pkd = Field(in, "PKD");
        if (!IsPkdSubclass(pkd))
            f.Add("PKD", pkd.empty() ? "Brak symbolu PKD." : "Symbol PKD spoza wykazu PKD 2007: " + pkd + ".");
    }
    // Ten digits, the first not 0 and the next two not both 0: "1010000000" matches, "1000000000"
    // does not. Separators must be gone already, since a dash fails the match.
    static const std::regex nipForm("[1-9]((\\d[1-9])|([1-9]\\d))\\d{7}");
    if (in.nipDigits.empty())
        f.Add("NIP", "Brak numeru NIP.");
    else if (!std::regex_match(in.nipDigits, nipForm))
        f.Add("NIP", "Błędny NIP: " + in.nipDigits + ".");
    static const std::regex krsForm("\\d{10}");
    const std::string krs = Field(in, "KRS");
    // The KRS number is optional, so an empty field passes; a number of nine digits is reported,
    // because leading zeros have to be typed.
    if (!krs.empty() && krs != "0000000000" && !std::regex_match(krs, krsForm))
        f.Add("KRS", "Błędny numer KRS: " + krs + " (10 cyfr).");

    // Dates.
    f.Date("DateFrom", "początek okresu sprawozdania", in.dateFrom, 1995, 2099);
    f.Date("DateTo", "koniec okresu sprawozdania", in.dateTo, 1995, 2099);
    f.Date("EReportDate", "data sporządzenia", in.reportDate, 1995, 2099);
    // The two limits matter only when the flag is exactly 1; dates left in the record under
    // another value are ignored. With the flag set both are required, since Date reports an empty
    // one, and their year range differs from that of the report's own dates.
    if (Flag(in, "CzasOgranicz") == 1) {
        f.Date("DataOdOgr", "P_2 czas trwania działalności od", Field(in, "DataOdOgr"), 1900, 2030);
        f.Date("DataDoOgr", "P_2 czas trwania działalności do", Field(in, "DataDoOgr"), 1900, 2030);
    }

    // The memos and notes.
    const bool threatWritten = Flag(in, "ZagrKontDzial") != 0;
    const std::string threat = Field(in, "OpisZagrKontDzial");
    // The description is judged only when the flag is not 0, and even then it may be empty; a text
    // that is present must still fit the limit.
    if (threatWritten) f.Memo("OpisZagrKontDzial", "opis zagrożenia kontynuacji działalności", threat, false);
    // The annexes share field names but not the rules for them: POolitRach is P_7D in one and P_6D
    // in another, and MetodaWycen is checked with the added blank for Micro but without it for
    // Small. A changed `added` has to agree with what the writer puts out for that annex.
    switch (in.annex) {
        case Annex::Other: {
            const std::string merger = Field(in, "MetRozlPolacz");
            // The empty case is taken out before Memo because Memo can only add full faults, and a
            // missing merger method is just a warning. A method that is filled in but too long is
            // a full fault.
            if (merger.empty())
                f.Add("MetRozlPolacz", MergerMethodText(), true);
            else
                f.Memo("MetRozlPolacz", "P_6B metoda rozliczenia połączenia", merger, false);
            f.Memo("MetodaWycen", "P_7A metody wyceny aktywów i pasywów", Field(in, "MetodaWycen"), true, 1);
            f.Memo("UstWynFinans", "P_7B ustalenie wyniku finansowego", Field(in, "UstWynFinans"), true, 1);
            f.Memo("SposSporzSpraw", "P_7C sposób sporządzenia sprawozdania", Field(in, "SposSporzSpraw"), true);
            f.Memo("POolitRach", "P_7D pozostałe zasady polityki rachunkowości", Field(in, "POolitRach"), false);
            break;
        }
        case Annex::Micro:
            f.Memo("ZasadyRach", "P_4 zasady rachunkowości", Field(in, "ZasadyRach"), true);
            f.Memo("MetodaWycen", "P_6A metody wyceny aktywów i pasywów", Field(in, "MetodaWycen"), true, 1);
            f.Memo("UstWynFinans", "P_6B ustalenie wyniku finansowego", Field(in, "UstWynFinans"), true, 1);
            f.Memo("SposSporzSpraw", "P_6C sposób sporządzenia sprawozdania", Field(in, "SposSporzSpraw"), true);
            f.Memo("POolitRach", "P_6D pozostałe zasady polityki rachunkowości", Field(in, "POolitRach"), false);
            break;
        case Annex::Small:
            f.Memo("ZasadyUproszczen", "P_4 zastosowane uproszczenia", Field(in, "ZasadyUproszczen"), true);
            f.Memo("MetodaWycen", "P_6A metody wyceny aktywów i pasywów", Field(in, "MetodaWycen"), true);
            f.Memo("UstWynFinans", "P_6B ustalenie wyniku finansowego", Field(in, "UstWynFinans"), true, 1);
            f.Memo("SposSporzSpraw", "P_6C sposób sporządzenia sprawozdania", Field(in, "SposSporzSpraw"), true);
            f.Memo("POolitRach", "P_6D pozostałe zasady polityki rachunkowości", Field(in, "POolitRach"), false);
            break;
        // This annex has no check of UstWynFinans, and none of its memos is counted with an added
        // blank.
        case Annex::NonProfit:
            f.Memo("ZasadyRachunk", "P_5A zasady rachunkowości", Field(in, "ZasadyRachunk"), true);
            f.Memo("MetodaWycen", "P_5B metody wyceny aktywów i pasywów", Field(in, "MetodaWycen"), true);
            f.Memo("SposSporzSpraw", "P_5C sposób sporządzenia sprawozdania", Field(in, "SposSporzSpraw"), true);
            f.Memo("POolitRach", "P_5D pozostałe zasady polityki rachunkowości", Field(in, "POolitRach"), false);
            break;
    }
    f.Memo("DodInfo", "informacja dodatkowa", Field(in, "DodInfo"), true);

    // Every amount within the schema's 18 digits.
    for (const EReportAmount& a : EReportAmounts(in)) {
        // Judged for each column by itself, so one position can give several faults; the column
        // name in the message tells them apart.
        if (EReportAmountFits(a.value)) continue;
        // An infinite or not-a-number value has no decimal form, so it is named in words instead
        // of being passed to EReportAmountText.
        const std::string shown = std::isfinite(a.value) ? EReportAmountText(a.value) : std::string("nie jest liczbą");
        f.Add(a.item, "Kwota poza zakresem (najwyżej 18 cyfr): " + a.item + " " + a.column + " = " + shown + ".");
    }
    return f.Take();
}

std::vector<EReportImbalance> EReportImbalances(const EReportInput& in) {
    // Total assets is the first row of every annex, total liabilities and
    // equity the first position of the other side.
    const BalancePosition* assets = PositionOfRow(in.annex, 1);
    // The search takes the first position on the liabilities side, so it depends on the total
    // standing ahead of its parts in Positions. The pointer is used after the loop, so the
    // positions must outlive it.
    const BalancePosition* liabilities = nullptr;
    for (const BalancePosition& p : Positions(in.annex))
        if (p.side == BalanceSide::Liabilities) {
            liabilities = &p;
            break;
        }
    std::vector<EReportImbalance> out;
    // With either total missing there is nothing to compare, and the empty result looks the same
    // as a balanced sheet.
    if (!assets || !liabilities) return out;
    for (const bool yearEnd : {true, false}) {
        const BalanceAmounts& r = yearEnd ? in.yearEnd : in.yearStart;
        // Rounding before comparing hides differences below what the file shows: 1000.004 and
        // 1000.00 both give 100000 and pass, while 1000.01 gives 100001 and is reported.
        const double a = Amount(r, assets->field), l = Amount(r, liabilities->field);
        // Compared as written: in whole grosze.
        if (std::llround(a * 100) != std::llround(l * 100)) out.push_back({yearEnd, a, l});
    }
    return out;
}

// The heading and the closing lines are added even for an empty list, so the text makes sense only
// when there is at least one imbalance.
std::string EReportImbalanceText(const std::vector<EReportImbalance>& imbalances) {
    std::vector<std::string> lines = {"Suma aktywów nie jest równa sumie pasywów.", ""};
    for (const EReportImbalance& i : imbalances) {
        lines.push_back(std::string(i.yearEnd ? "Koniec roku" : "Początek roku") + " :");
        lines.push_back("   aktywa razem  " + qz::os::FormatAmount(i.assets));
        lines.push_back("   pasywa razem  " + qz::os::FormatAmount(i.liabilities));
    }
    lines.insert(lines.end(), {"", "Sprawdź formuły pozycji bilansu (wynik netto) i zapisy zamknięcia roku.",
                               "Plik zostanie utworzony z tymi kwotami."});
    std::string text;
    // The test looks at the text so far and not at the line, so the empty entries still get their
    // break and show as blank lines.
    for (const std::string& line : lines) text += (text.empty() ? "" : "\r") + line;
    return text;
}

std::string EReportFaultsText(const std::vector<EReportFault>& faults) {
    // One fault a line, with the message box's line break.
    std::string out;
    // Warnings are listed along with the full faults, and only the text is shown; a caller that
    // wants them apart has to filter the list first.
    for (const EReportFault& fault : faults) {
        if (!out.empty()) out += "\r";
        out += fault.text;
    }
    return out;
}

}  // namespace qz::statements
