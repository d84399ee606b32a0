// The check before an e-report is written: every value the annex's schema
// requires that is empty, too long or of the wrong form.
#include <QDate>
#include <QString>
#include <regex>

#include "core/SharedProcedures.h"
#include "core/WorkingContext.h"
#include "statements/EReportXml.h"

namespace qz::statements {

namespace {

std::string Field(const EReportInput& in, const char* field) { return EReportIntroText(in, field); }
long long Flag(const EReportInput& in, const char* field) { return EReportIntroInt(in, field); }

std::size_t Chars(const std::string& text) {
    return static_cast<std::size_t>(QString::fromStdString(text).toStdU32String().size());
}
// A token value as the schema sees it: blanks at the ends dropped, runs inside made one.
std::string Collapsed(const std::string& text) {
    return QString::fromStdString(text).simplified().toStdString();
}

class Faults {
public:
    void Add(std::string item, std::string text, bool warningOnly = false) {
        list_.push_back({std::move(item), std::move(text), warningOnly});
    }
    // A one-line text of the company's data: required, at most `max` characters.
    void Token(const std::string& item, const std::string& label, const std::string& value, std::size_t max,
               bool required = true) {
        const std::string v = Collapsed(value);
        if (v.empty()) {
            if (required || !value.empty()) Add(item, "Brak danych: " + label + ".");
        } else if (Chars(v) > max) {
            Add(item, "Za długie pole: " + label + " (najwyżej " + std::to_string(max) + " znaków).");
        }
    }
    // A memo of the introduction: up to 3500 characters, required or not.
    void Memo(const std::string& item, const std::string& label, const std::string& value, bool required,
              std::size_t added = 0) {
        if (value.empty()) {
            if (required) Add(item, "Brak danych: " + label + ".");
        } else if (Chars(value) + added > 3500) {
            Add(item, "Za długi opis: " + label + " (najwyżej 3500 znaków).");
        }
    }
    // A date "yyyy-mm-dd" within the schema's range.
    void Date(const std::string& item, const std::string& label, const std::string& value, int firstYear,
              int lastYear) {
        static const std::regex form("\\d{4}-\\d{2}-\\d{2}");
        const QDate d = QDate::fromString(QString::fromStdString(value), "yyyy-MM-dd");
        if (value.empty()) {
            Add(item, "Brak daty: " + label + ".");
        } else if (!std::regex_match(value, form) || !d.isValid() || d.year() < firstYear || d.year() > lastYear) {
            Add(item, "Błędna data: " + label + " (" + value + ").");
        }
    }
    std::vector<EReportFault> Take() { return std::move(list_); }

private:
    std::vector<EReportFault> list_;
};

}  // namespace

std::string MergerMethodText() {
    return qz::core::MessageLines({"Uzupełnij dane w polu P_6B ",
                                   "Wskazanie zastosowanej metody rozliczenia połączenia (nabycia, łączenia udziałów)", "",
                                   "Pole nie może być puste.", "",
                                   "Po uzupełnieniu, ponownie wygeneruj plik <Utwórz *.XML>"});
}

std::vector<EReportFault> EReportFaults(const EReportInput& in) {
    Faults f;
    const EReportCompany& c = in.company;
    // The company and its address.
    const std::string name = qz::core::RemoveThreeChars(c.name, "&", "\"", ";");
    if (name.empty())
        f.Add("NAZWAU", "Brak danych: nazwa firmy.");
    else if (Chars(name) > 2000)
        f.Add("NAZWAU", "Za długie pole: nazwa firmy (najwyżej 2000 znaków).");
    f.Token("WOJEWU", "województwo", c.voivodeship, 36);
    f.Token("POWIATU", "powiat", c.district, 36);
    f.Token("Gmina", "gmina", c.commune, 36);
    f.Token("Ulica", "ulica", c.street, 210, false);
    f.Token("Nrdom", "numer domu", c.house, 10);
    f.Token("Nrlok", "numer lokalu", c.flat, 10, false);
    f.Token("Miejsc", "miejscowość", c.town, 90);
    f.Token("KODP", "kod pocztowy", c.postcode, 15);
    f.Token("POCZTAU", "poczta", c.postOffice, 50);

    // Identification.
    if (in.annex == Annex::Other) {
        const std::string pkd = Field(in, "PKD");
        if (!IsPkdSubclass(pkd))
            f.Add("PKD", pkd.empty() ? "Brak symbolu PKD." : "Symbol PKD spoza wykazu PKD 2007: " + pkd + ".");
    }
    static const std::regex nipForm("[1-9]((\\d[1-9])|([1-9]\\d))\\d{7}");
    if (in.nipDigits.empty())
        f.Add("NIP", "Brak numeru NIP.");
    else if (!std::regex_match(in.nipDigits, nipForm))
        f.Add("NIP", "Błędny NIP: " + in.nipDigits + ".");
    static const std::regex krsForm("\\d{10}");
    const std::string krs = Field(in, "KRS");
    if (!krs.empty() && krs != "0000000000" && !std::regex_match(krs, krsForm))
        f.Add("KRS", "Błędny numer KRS: " + krs + " (10 cyfr).");

    // Dates.
    f.Date("DateFrom", "początek okresu sprawozdania", in.dateFrom, 1995, 2099);
    f.Date("DateTo", "koniec okresu sprawozdania", in.dateTo, 1995, 2099);
    f.Date("EReportDate", "data sporządzenia", in.reportDate, 1995, 2099);
    if (Flag(in, "CzasOgranicz") == 1) {
        f.Date("DataOdOgr", "P_2 czas trwania działalności od", Field(in, "DataOdOgr"), 1900, 2030);
        f.Date("DataDoOgr", "P_2 czas trwania działalności do", Field(in, "DataDoOgr"), 1900, 2030);
    }

    // The memos and notes.
    const bool threatWritten = Flag(in, "ZagrKontDzial") != 0;
    const std::string threat = Field(in, "OpisZagrKontDzial");
    if (threatWritten) f.Memo("OpisZagrKontDzial", "opis zagrożenia kontynuacji działalności", threat, false);
    switch (in.annex) {
        case Annex::Other: {
            const std::string merger = Field(in, "MetRozlPolacz");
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
        case Annex::NonProfit:
            f.Memo("ZasadyRachunk", "P_5A zasady rachunkowości", Field(in, "ZasadyRachunk"), true);
            f.Memo("MetodaWycen", "P_5B metody wyceny aktywów i pasywów", Field(in, "MetodaWycen"), true);
            f.Memo("SposSporzSpraw", "P_5C sposób sporządzenia sprawozdania", Field(in, "SposSporzSpraw"), true);
            f.Memo("POolitRach", "P_5D pozostałe zasady polityki rachunkowości", Field(in, "POolitRach"), false);
            break;
    }
    f.Memo("DodInfo", "informacja dodatkowa", Field(in, "DodInfo"), true);
    return f.Take();
}

std::string EReportFaultsText(const std::vector<EReportFault>& faults) {
    // One fault a line, with the message box's line break.
    std::string out;
    for (const EReportFault& fault : faults) {
        if (!out.empty()) out += "\r";
        out += fault.text;
    }
    return out;
}

}  // namespace qz::statements
