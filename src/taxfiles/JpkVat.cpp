#include "taxfiles/JpkVat.h"

// A JPK_VAT run: the two passes over the registers, the files built whole and
// written together, and the run's messages.

#include <cctype>
#include <cmath>
#include <filesystem>

#include "core/SharedProcedures.h"
#include "core/WorkingContext.h"
#include "platform/data/ClientDataSet.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/os/Paths.h"
#include "platform/os/Text.h"
#include "taxfiles/JpkQueries.h"

namespace qz::taxfiles {

using qz::core::JpkClean;
using qz::core::JpkNumber;
using qz::core::JpkXmlEscape;
using qz::core::JpkXmlText;
using qz::core::MessageLines;
using qz::core::RoundAmount;
using qz::core::ShowWarning;
using qz::db::Value;

namespace {

constexpr const char* kKod = "JPK_VAT";

double Grosze(double x) { return RoundAmount(-2, x); }
bool Above(double x) { return std::fabs(x) > 0.001; }

std::string Separators(int n) { return std::string(static_cast<std::size_t>(n), ';'); }

// Ends a run: the message is shown, nothing is written, the previous files stay.
struct RunStopped {
    std::string caption, text;
};

const std::string kStopNote =
    "\r\rPliki JPK_VAT nie zostały utworzone.\rPoprzednie pliki o tej nazwie (jeżeli były) pozostały bez zmian.";

class VatRun {
public:
    VatRun(const JpkVatInput& in, qz::data::ClientDataSet* mem)
        : in_(in), mem_(mem), contractors_(in.companyDataPath, in.yearSuffix, kKod) {}

    JpkVatOutcome Run();

private:
    std::string YearFolder(int year) const {
        return qz::os::JoinPath(in_.companyDataPath, std::to_string(year) + in_.yearSuffix);
    }
    void OpenParams(int year, bool current);
    void WriteRows(int year);
    void SalesRow(const JpkRegisterRow& r, int group);
    void PurchaseRow(const JpkRegisterRow& r, int group);
    void InvoiceCheck(const JpkRegisterRow& r);
    void CheckRecordStart(const JpkRegisterRow& r);
    void CheckRecordContractor(const JpkRegisterRow& r, const JpkContractorValues& v);
    void Controls();

    const JpkVatInput& in_;
    qz::data::ClientDataSet* mem_;
    JpkContractorCheck contractors_;
    std::vector<std::string> xml_, csv_;
    int pass_ = 1;
    int rowCount_ = 0;
    double salesVat_ = 0, purchaseVat_ = 0;
    bool salesCtrlDue_ = false, purchaseCtrlDue_ = false;
    int salesRows_ = 0, purchaseRows_ = 0;
    bool showRatioWarning_ = true;
    double ratio_ = 100;
    bool ratioKnown_ = true;
    std::string paramsYear_;
};

void VatRun::OpenParams(int year, bool current) {
    const std::string folder = YearFolder(year);
    const std::string yearText = std::to_string(year);
    paramsYear_ = yearText;
    qz::db::Table params;
    try {
        params.Open(folder, "Paramqz.db");
    } catch (const std::exception& e) {
        throw RunStopped{"Uwaga !", MessageLines({e.what(), "", "Wystąpił poważny błąd.",
                                                  "Brak lub uszkodzony zbiór Paramqz.db", "w lokalizacji : " + folder})};
    }
    (void)current;
    if (params.FindKey({Value(yearText)})) {
        ratio_ = params.FieldByName("ROZLNALICZ").AsDouble();
        ratioKnown_ = true;
    } else {
        ShowWarning("Uwaga !", "Brak danych w zbiorze parametrów za :" + yearText);
        ratio_ = 100;
        ratioKnown_ = false;
    }
}

void VatRun::CheckRecordStart(const JpkRegisterRow& r) {
    if (!mem_) return;
    mem_->Append();
    mem_->FieldByName("Grupa").SetAsInteger(pass_);
    mem_->FieldByName(pass_ == 1 ? "Lp" : "LpZ").SetAsInteger(rowCount_);
    if (pass_ == 1) mem_->FieldByName("Kodsprz").SetAsString(r.code);
    else mem_->FieldByName("TypZak").SetAsString(r.type);
    mem_->FieldByName("RDOWOD").SetAsString(r.dowod);
    mem_->FieldByName("RDATAD").SetAsString(r.datad);
    mem_->FieldByName("RDATAR").SetAsString(r.datar);
    if (pass_ == 2) mem_->FieldByName("RDATAZ").SetAsString(r.datar);
    mem_->FieldByName("RTEKST").SetAsString(r.tekst);
}

void VatRun::InvoiceCheck(const JpkRegisterRow& r) {
    const bool bad = qz::os::CharCount(r.dfaktz) <= 1;
    if (mem_) mem_->FieldByName("RFAKTZ").SetAsString(bad ? "BŁĄD" : r.dfaktz);
    if (!bad) return;
    ShowWarning("Uwaga - błąd !",
                MessageLines({"Błędny numer faktury : " + r.dfaktz, "Dowód księgowy : " + r.dowod,
                              "Data dowodu  : " + r.datad, "", std::string("Dane takie mogą spowodować błędy w pliku ") + kKod,
                              "", "- Zakończ pracę tego modułu", "- Odszukaj ten dowód", "- Zmień numer faktury ",
                              std::string("- Ponownie uruchom funkcję generowania pliku ") + kKod}));
}

void VatRun::CheckRecordContractor(const JpkRegisterRow& r, const JpkContractorValues& v) {
    if (!mem_) return;
    mem_->FieldByName("RSYMBOL").SetAsString(r.symbol);
    mem_->FieldByName("RNIP").SetAsString(v.nip);
    mem_->FieldByName("RNAZWA").SetAsString(v.name);
    mem_->FieldByName("RADRES").SetAsString(v.address);
}

void VatRun::SalesRow(const JpkRegisterRow& r, int group) {
    (void)group;
    ++rowCount_;
    CheckRecordStart(r);
    InvoiceCheck(r);
    const std::string lp = std::to_string(rowCount_);
    xml_.push_back("<tns:SprzedazWiersz>");
    xml_.push_back("<tns:LpSprzedazy>" + lp + "</tns:LpSprzedazy>");
    const JpkContractorValues v = contractors_.Check(r.symbol, r.datad.substr(0, 4), r.dowod, r.datar);
    CheckRecordContractor(r, v);
    const std::string id = qz::core::RemoveThreeChars(v.nip, "-", " ", ";");
    xml_.push_back("<tns:NrKontrahenta>" + JpkXmlEscape(id) + "</tns:NrKontrahenta>");
    xml_.push_back("<tns:NazwaKontrahenta>" + JpkXmlText(v.name) + "</tns:NazwaKontrahenta>");
    xml_.push_back("<tns:AdresKontrahenta>" + JpkXmlText(v.address) + "</tns:AdresKontrahenta>");
    xml_.push_back("<tns:DowodSprzedazy>" + JpkXmlText(r.dfaktz) + "</tns:DowodSprzedazy>");
    xml_.push_back("<tns:DataWystawienia>" + JpkXmlEscape(r.datad) + "</tns:DataWystawienia>");
    std::string line = Separators(12) + lp + ";" + id + ";" + JpkClean(v.name) + ";" + JpkClean(v.address) + ";" +
                       JpkClean(r.dfaktz) + ";" + r.datad + ";" + r.datad + ";";
    const JpkSalesFields f = ComputeSalesFields(r);
    for (int field = 10; field <= 39; ++field) {
        const std::size_t i = static_cast<std::size_t>(field - 10);
        const std::string value = JpkNumber(f.k[i]);
        const bool skip = !f.writeK11K12 && (field == 11 || field == 12);
        if (!skip) {
            const std::string tag = "tns:K_" + std::to_string(field);
            xml_.push_back("<" + tag + ">" + value + "</" + tag + ">");
        }
        line += value + ";";
        if (f.check[i] && mem_) mem_->FieldByName("K" + std::to_string(field)).SetAsFloat(f.k[i]);
    }
    salesVat_ += f.tax;
    xml_.push_back("</tns:SprzedazWiersz>");
    csv_.push_back(line + Separators(18));
    if (mem_) mem_->Post();
    if (f.unusedColumn05) {
        ShowWarning("Uwaga - błąd !",
                    MessageLines({"Dowód księgowy : " + r.dowod, "Data dowodu  : " + r.datad,
                                  "zawiera sprzedaż w kolumnie stawki 05 :",
                                  "netto = " + qz::core::FormatAmountGrouped(r.netto05) +
                                      "   VAT = " + qz::core::FormatAmountGrouped(r.vat05),
                                  std::string("Kwoty tej kolumny nie zostaną przeniesione do pliku ") + kKod, "",
                                  "- Zakończ pracę tego modułu", "- Odszukaj ten dowód",
                                  "- Przenieś kwoty do kolumny właściwej stawki ",
                                  std::string("- Ponownie uruchom funkcję generowania pliku ") + kKod}));
    }
}

void VatRun::PurchaseRow(const JpkRegisterRow& r, int group) {
    int type = 0;
    {
        const std::string t = qz::core::RemoveSpaces(r.type);
        bool ok = !t.empty();
        for (char ch : t) ok = ok && ch >= '0' && ch <= '9';
        if (!ok) {
            throw RunStopped{"Uwaga - błąd !",
                             MessageLines({"Błędny typ zakupu : '" + r.type + "'", "Dowód księgowy : " + r.dowod,
                                           "Data dowodu  : " + r.datad, "",
                                           "Typ zakupu musi być liczbą od 1 do 8.", "",
                                           "- Odszukaj ten dowód", "- Wpisz typ zakupu ",
                                           std::string("- Ponownie uruchom funkcję generowania pliku ") + kKod})};
        }
        type = std::stoi(t);
    }
    const bool ratioGroup = group == 20 || group == 21 || group == 25;
    if (!ratioKnown_ && ratioGroup && !(type >= 5 && type <= 8) && Above(r.mixedVat)) {
        throw RunStopped{"Uwaga !",
                         MessageLines({"Brak danych w zbiorze parametrów za :" + paramsYear_, "",
                                       "Dowód księgowy : " + r.dowod, "Data dowodu  : " + r.datad,
                                       "wymaga współczynnika proporcji (ROZLNALICZ) tego roku.", "",
                                       "- Uzupełnij parametry roku " + paramsYear_,
                                       std::string("- Ponownie uruchom funkcję generowania pliku ") + kKod})};
    }
    const JpkPurchaseFields f = ComputePurchaseFields(r, group, type, ratio_);
    if (!(type >= 5 && type <= 8) && showRatioWarning_ && ratio_ < 100 && type == 2) {
        const bool oneSpace = group == 22 || group == 23;
        showRatioWarning_ = qz::core::AskInformation(
            "Uwaga !",
            MessageLines({"Dowód księgowy : " + r.dowod, (oneSpace ? "Data dowodu : " : "Data dowodu  : ") + r.datad,
                          "Typ zakupu = 2, dla którego nie uwzględnia się ",
                          "współczynnika proporcji = " + qz::core::FormatAmountGrouped(ratio_) + " % ", "",
                          "Sprawdź poprawność wyliczenia VAT.",
                          std::string("Dane takie mogą spowodować błędy w pliku ") + kKod, "",
                          "Jeżeli te dane są poprawne to zignoruj ten komunikat lub", "- Zakończ pracę tego modułu",
                          "- Odszukaj ten dowód", "- Zmień na Typ zakupu =1 ",
                          "- Wprowadź kwotę netto aby dokonać ponownego wyliczenia VAT. ",
                          std::string("- Ponownie uruchom funkcję generowania pliku ") + kKod, "",
                          "Tak- wyświetlaj ten komunikat ", "Nie- pomiń dalsze wyświetlanie tego komunikatu"}));
    }
    if (!f.written) return;
    ++rowCount_;
    CheckRecordStart(r);
    InvoiceCheck(r);
    const std::string lp = std::to_string(rowCount_);
    xml_.push_back("<tns:ZakupWiersz>");
    xml_.push_back("<tns:LpZakupu>" + lp + "</tns:LpZakupu>");
    const JpkContractorValues v = contractors_.Check(r.symbol, r.datad.substr(0, 4), r.dowod, r.datar);
    CheckRecordContractor(r, v);
    const std::string id = qz::core::RemoveThreeChars(v.nip, "-", " ", ";");
    xml_.push_back("<tns:NrDostawcy>" + JpkXmlEscape(id) + "</tns:NrDostawcy>");
    xml_.push_back("<tns:NazwaDostawcy>" + JpkXmlText(v.name) + "</tns:NazwaDostawcy>");
    xml_.push_back("<tns:AdresDostawcy>" + JpkXmlText(v.address) + "</tns:AdresDostawcy>");
    xml_.push_back("<tns:DowodZakupu>" + JpkXmlText(r.dfaktz) + "</tns:DowodZakupu>");
    xml_.push_back("<tns:DataZakupu>" + JpkXmlEscape(r.datad) + "</tns:DataZakupu>");
    xml_.push_back("<tns:DataWplywu>" + JpkXmlEscape(r.datar) + "</tns:DataWplywu>");
    std::string line = Separators(51) + lp + ";" + id + ";" + JpkClean(v.name) + ";" + JpkClean(v.address) + ";" +
                       JpkClean(r.dfaktz) + ";" + r.datad + ";" + r.datar + ";";
    for (int field = 43; field <= 50; ++field) {
        const std::size_t i = static_cast<std::size_t>(field - 43);
        const std::string value = JpkNumber(f.k[i]);
        const std::string tag = "tns:K_" + std::to_string(field);
        xml_.push_back("<" + tag + ">" + value + "</" + tag + ">");
        line += value + ";";
        if (f.check[i] && mem_) mem_->FieldByName("K" + std::to_string(field)).SetAsFloat(f.k[i]);
    }
    purchaseVat_ += f.tax;
    xml_.push_back("</tns:ZakupWiersz>");
    csv_.push_back(line + Separators(1));
    if (mem_) mem_->Post();
    const std::string rerun = std::string("- Ponownie uruchom funkcję generowania pliku ") + kKod;
    if (f.warning == JpkPurchaseWarning::Field49Positive) {
        ShowWarning("Uwaga - błąd !",
                    MessageLines({"W polu 49 deklaracji VAT-7(17) należy wczytywać kwoty ujemne.", "",
                                  "Dowód księgowy : " + r.dowod,
                                  "występuje kwota korekty = " + qz::core::FormatAmountGrouped(f.vat),
                                  std::string("Nie zostanie ona przeniesiona do pliku ") + kKod, "",
                                  "- Zakończ pracę tego modułu", "- Odszukaj dowody z typem zakupu = 7",
                                  "- Popraw błędne zapisy w dowodach ", " (wpisz kwoty ujemne podatku VAT).", "",
                                  rerun}));
    } else if (f.warning == JpkPurchaseWarning::Field50NotPositive) {
        ShowWarning("Uwaga - błąd !",
                    MessageLines({"W polu 50 deklaracji VAT-7(17) należy wczytywać kwoty dodatnie.", "",
                                  "Dowód księgowy : " + r.dowod,
                                  "występuje kwota korekty = " + qz::core::FormatAmountGrouped(f.vat),
                                  std::string("Nie zostanie ona przeniesiona do pliku ") + kKod, "",
                                  "- Zakończ pracę tego modułu", "- Odszukaj dowody z typem zakupu = 8",
                                  "- Popraw błędne zapisy w dowodach ", " (wpisz kwoty dodatnie podatku VAT).", "",
                                  rerun}));
    }
}

void VatRun::WriteRows(int year) {
    contractors_.Forget();
    contractors_.SetRegisterYear(std::to_string(year));
    qz::db::Query q;
    JpkQueryScope scope{YearFolder(year), pass_ == 1 ? "10" : "20", pass_ == 1 ? "20" : "30", in_.dateFrom,
                        in_.dateTo};
    if (!OpenJpkQueries(qz::core::JpkFormKind::Vat, in_.zprogramu, scope, q, nullptr)) return;
    auto& c = qz::core::Ctx();
    for (q.First(); !q.Eof(); q.Next()) {
        const JpkRegisterRow r = ReadRegisterRow(q);
        c.CurrentDocumentNumber = r.dowod;
        c.DocumentVatDate = r.datar;
        if (r.dowod.size() < 2 || !std::isdigit(static_cast<unsigned char>(r.dowod[0])) ||
            !std::isdigit(static_cast<unsigned char>(r.dowod[1]))) {
            throw RunStopped{"Uwaga - błąd !", MessageLines({"Błędny numer dowodu księgowego : " + r.dowod,
                                                             "Data dowodu  : " + r.datad})};
        }
        const int group = std::stoi(r.dowod.substr(0, 2));
        if (group >= 10 && group <= 15) SalesRow(r, group);
        else if ((group >= 20 && group <= 23) || (group >= 25 && group <= 27)) PurchaseRow(r, group);
    }
}

void VatRun::Controls() {
    if (rowCount_ < 1) return;
    const std::string n = std::to_string(rowCount_);
    if (pass_ == 1 && salesCtrlDue_) {
        salesVat_ = Grosze(salesVat_);
        xml_.push_back("<tns:SprzedazCtrl>");
        xml_.push_back("<tns:LiczbaWierszySprzedazy>" + n + "</tns:LiczbaWierszySprzedazy>");
        xml_.push_back("<tns:PodatekNalezny>" + JpkNumber(salesVat_) + "</tns:PodatekNalezny>");
        xml_.push_back("</tns:SprzedazCtrl>");
        csv_.push_back(Separators(49) + n + ";" + JpkNumber(salesVat_) + ";" + Separators(16));
        salesRows_ = rowCount_;
    } else if (pass_ == 2 && purchaseCtrlDue_) {
        purchaseVat_ = Grosze(purchaseVat_);
        xml_.push_back("<tns:ZakupCtrl>");
        xml_.push_back("<tns:LiczbaWierszyZakupow>" + n + "</tns:LiczbaWierszyZakupow>");
        xml_.push_back("<tns:PodatekNaliczony>" + JpkNumber(purchaseVat_) + "</tns:PodatekNaliczony>");
        xml_.push_back("</tns:ZakupCtrl>");
        csv_.push_back(Separators(66) + n + ";" + JpkNumber(purchaseVat_));
        purchaseRows_ = rowCount_;
    }
}

JpkVatOutcome VatRun::Run() {
    JpkVatOutcome out;
    const std::string folder = qz::os::JoinPath(in_.paramFolderPath, "JPK");
    out.xmlPath = qz::os::JoinPath(folder, qz::core::JpkFileName(qz::core::JpkFormKind::Vat, in_.companySymbol,
                                                                 in_.purpose, in_.dateFrom, in_.dateTo, ".xml"));
    out.csvPath = out.xmlPath.substr(0, out.xmlPath.size() - 4) + ".csv";
    if (!qz::core::CheckJpkSubject(qz::core::JpkFormKind::Vat, in_.subject, nullptr)) return out;
    if (mem_) {
        if (mem_->FieldCount() == 0) DefineMemRejVat(*mem_);
        else mem_->Close();
        mem_->CreateDataSet();
    }
    const std::string system = "ZEPT " + in_.zprogramu;
    const std::string name = JpkClean(in_.subject.fullName);
    // CSV header lines.
    csv_.push_back(JpkVatCsvColumns());
    csv_.push_back("JPK_VAT;JPK_VAT (3);1-1;3;" + std::to_string(in_.purpose) + ";" + in_.timestamp + ";" +
                   in_.dateFrom + ";" + in_.dateTo + ";" + system + Separators(59));
    csv_.push_back(Separators(9) + in_.subject.nip + ";" + name + ";" + Separators(56));
    csv_.push_back(Separators(67));
    // XML header lines.
    xml_.push_back("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    xml_.push_back(std::string("<tns:JPK xmlns:etd=\"") + qz::core::JpkEtdNamespace + "\" xmlns:tns=\"" +
                   qz::core::JpkHeaderOf(qz::core::JpkFormKind::Vat).schemaNamespace +
                   "\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">");
    xml_.push_back("<tns:Naglowek>");
    xml_.push_back("  <tns:KodFormularza kodSystemowy=\"JPK_VAT (3)\" wersjaSchemy=\"1-1\">JPK_VAT</tns:KodFormularza>");
    xml_.push_back("  <tns:WariantFormularza>3</tns:WariantFormularza>");
    xml_.push_back("  <tns:CelZlozenia>" + std::to_string(in_.purpose) + "</tns:CelZlozenia>");
    xml_.push_back("  <tns:DataWytworzeniaJPK>" + in_.timestamp + "</tns:DataWytworzeniaJPK>");
    xml_.push_back("  <tns:DataOd>" + in_.dateFrom + "</tns:DataOd>");
    xml_.push_back("  <tns:DataDo>" + in_.dateTo + "</tns:DataDo>");
    xml_.push_back("  <tns:NazwaSystemu>" + JpkXmlEscape(system) + "</tns:NazwaSystemu>");
    xml_.push_back("</tns:Naglowek>");
    xml_.push_back("<tns:Podmiot1>");
    xml_.push_back("<tns:NIP>" + JpkXmlEscape(in_.subject.nip) + "</tns:NIP>");
    xml_.push_back("<tns:PelnaNazwa>" + JpkXmlEscape(name) + "</tns:PelnaNazwa>");
    xml_.push_back("</tns:Podmiot1>");

    const std::string period = "od : " + in_.dateFrom + "  do : " + in_.dateTo;
    for (pass_ = 1; pass_ <= 2; ++pass_) {
        rowCount_ = 0;
        if (pass_ == 2) showRatioWarning_ = true;
        if (in_.currentMonth <= 3) {
            const int previous = in_.currentYear - 1;
            if (qz::db::Table::Exists(YearFolder(previous), "Rejestrqz.db")) {
                if (pass_ == 2) OpenParams(previous, false);
                WriteRows(previous);
            }
        }
        OpenParams(in_.currentYear, true);
        (pass_ == 1 ? salesCtrlDue_ : purchaseCtrlDue_) = true;
        WriteRows(in_.currentYear);
        Controls();
        if (rowCount_ == 0) {
            ShowWarning("Uwaga !",
                        pass_ == 1 ? MessageLines({"Brak danych w rejestrze SPRZEDAŻY w okresie ", period, "",
                                                   "Program pomija niezaksięgowane dowody.",
                                                   "- sprawdź czy wszystkie dowody grup 10 .. 14 - są zaksięgowane",
                                                   "- zmień zakres dat od ... do."})
                                   : MessageLines({"Brak danych w rejestrze ZAKUPÓW w okresie ", period, "",
                                                   "Program pomija niezaksięgowane dowody.",
                                                   "- sprawdź czy wszystkie dowody grup 20 .. 27 - są zaksięgowane",
                                                   "- zmień zakres dat od ... do."}));
        }
    }
    xml_.push_back("</tns:JPK>");

    qz::os::MakeFolders(folder);
    const std::string failure =
        qz::core::WriteJpkFiles({{out.xmlPath, qz::core::JpkJoinLines(xml_), qz::os::Encoding::Utf8},
                                 {out.csvPath, qz::core::JpkJoinLines(csv_), qz::os::Encoding::Cp1250}});
    if (!failure.empty()) throw RunStopped{"Uwaga - błąd zapisu !", failure};
    out.written = true;
    out.salesRows = salesRows_;
    out.purchaseRows = purchaseRows_;
    out.salesTax = salesVat_;
    out.purchaseTax = purchaseVat_;
    if (mem_) mem_->First();
    if (salesRows_ + purchaseRows_ == 0) {
        ShowWarning("Uwaga !", MessageLines({"Brak danych w rejestrach w okresie ", period, "",
                                             "- Program pomija niezaksięgowane dowody",
                                             "- Sprawdź czy wszystkie dowody są zaksięgowane",
                                             "- Zmień zakres dat od ... do."}));
    } else {
        const std::string fileName = std::filesystem::path(out.xmlPath).filename().string();
        qz::core::ShowInformation(qz::core::JpkCreatedCaption(qz::core::JpkFormKind::Vat),
                                  qz::core::JpkCreatedText(folder, fileName));
    }
    return out;
}

}  // namespace

const std::string& JpkVatCsvColumns() {
    static const std::string columns = [] {
        std::string s =
            "KodFormularza;kodSystemowy;wersjaSchemy;WariantFormularza;CelZlozenia;DataWytworzeniaJPK;DataOd;DataDo;"
            "NazwaSystemu;NIP;PelnaNazwa;Email;LpSprzedazy;NrKontrahenta;NazwaKontrahenta;AdresKontrahenta;"
            "DowodSprzedazy;DataWystawienia;DataSprzedazy;";
        for (int k = 10; k <= 39; ++k) s += "K_" + std::to_string(k) + ";";
        s += "LiczbaWierszySprzedazy;PodatekNalezny;LpZakupu;NrDostawcy;NazwaDostawcy;AdresDostawcy;DowodZakupu;"
             "DataZakupu;DataWplywu;";
        for (int k = 43; k <= 50; ++k) s += "K_" + std::to_string(k) + ";";
        s += "LiczbaWierszyZakupow;PodatekNaliczony";
        return s;
    }();
    return columns;
}

JpkVatOutcome WriteJpkVatFiles(const JpkVatInput& input, qz::data::ClientDataSet* memRejVat) {
    VatRun run(input, memRejVat);
    try {
        return run.Run();
    } catch (const RunStopped& stop) {
        ShowWarning(stop.caption, stop.text + kStopNote);
    } catch (const std::exception& e) {
        ShowWarning("Uwaga !", std::string(e.what()) + kStopNote);
    }
    JpkVatOutcome failed;
    return failed;
}

}  // namespace qz::taxfiles
