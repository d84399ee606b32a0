// The tax-advance form's outputs: the month's printout and the yearly
// e-declaration file with the help that follows it.
#include <algorithm>

#include <QPushButton>
#include <QTabWidget>
#include <QTreeView>

#include "core/WorkingContext.h"
#include "platform/os/Launch.h"
#include "platform/report/ClientDataSource.h"
#include "platform/report/Report.h"
#include "platform/ui/Grid.h"
#include "taxfiles/Pit36.h"
#include "taxfiles/Pit5Printouts.h"
#include "taxfiles/TOPit5H.h"

namespace qz::taxfiles {

using qz::core::Ctx;
using qz::db::Value;

std::string TOPit5Form::HandOffText(const char* field) const {
    if (!handOff_ || !handOff_->Active() || handOff_->IsEmpty()) return {};
    const qz::data::Field* f = handOff_->FindField(field);
    return f ? f->AsString() : std::string();
}

void TOPit5Form::DrukujBtnClick() {
    if (!loaded_ || !months_.Active() || months_.IsEmpty()) return;
    auto& c = Ctx();
    if (months_.State() != qz::data::DataSetState::Browse) months_.Post();
    const int rowMonth = static_cast<int>(months_.FieldByName("NRMC").AsInteger());
    if (rowMonth != st_.currentMonth) {
        // Another row than the month loaded: nothing is printed until it is loaded.
        SetEditablePages(false);
        Drukuj->setEnabled(false);
        qz::core::ShowWarning("Uwaga ! ", "Zmiana miesiąca.\rWczytaj dane za wybrany miesiąc : " + MonthName(rowMonth));
    } else {
        if (st_.currentMonth == st_.entryMonth) {
            // The month is saved before it is printed, as closing the form does.
            st_.declarationPrinted = true;
            CarryPit5MonthForward(months_, st_);
            if (months_.ChangeCount() > 0) ApplyMonths();
        }
        Pit5PrintInput in;
        in.month = st_.currentMonth;
        in.yearText = c.CurrentYearText;
        in.companyName = HandOffText("NAZWAU");
        in.companyAddress = HandOffText("ADRESU");
        in.companyNip = HandOffText("NIPU");
        in.taxOffice = HandOffText("URZSKCIT");
        in.companyRevenue = st_.companyRevenue;
        in.companyCosts = st_.companyCosts;
        print_.CreateDataSet();
        FillPit5PrintRecord(print_, months_, v_, in);
        const bool simplified = qz::core::AskInformation("Wybierz wydruk ", Pit5PrintQuestion(v_));
        qz::report::Report report(Pit5PrintTemplate(v_, simplified));
        qz::report::ClientDataSource source(print_);
        report.SetDataSource(Pit5PrintAlias(v_), &source);
        const Pit5Variant& v = v_;
        const double rate = rate_;
        report.SetValueHandler(
            [&v, rate](const std::string& name, Value& value) { Pit5ReportValue(v, rate, name, value); });
        report.ShowPreview(this);
        print_.Close();  // the record is gone with the preview
    }
    pages_->setCurrentIndex(0);
    monthGrid_->View()->setFocus();
}

void TOPit5Form::EDeklarClick() {
    const auto& c = Ctx();
    declarationYear_ = Pit36DeclarationYear;
    const Pit36Kind& kind = v_.linear ? Pit36Linear() : Pit36Scale();
    // December must have been loaded in this run: the company's revenue and costs
    // of the year come from that load.
    if (loaded_ && st_.monthLoaded && st_.currentMonth == 12 && c.CurrentYear == declarationYear_) {
        interactiveFormName_ = kind.interactiveFormName;
        declarationFormCode_ = kind.formCode;
        const std::string base = Pit36BaseName(kind, c.CurrentYearText, c.CurrentCompanySymbol, st_.partnerName);
        if (WritePit36Xml(base)) ShowPit36ImportHelp();
    } else {
        EDeklar->setEnabled(false);
        const std::string y = std::to_string(declarationYear_), m = qz::core::MonthNames[12];
        std::string text = "Wersja programu przeznaczona jest dla deklaracji za rok : " + y +
                           "\rpo wczytaniu danych za miesiąc : " + m + "\r\r";
        if (c.CurrentYear == declarationYear_)
            text += "-Wczytaj dane za miesiąc : " + m;
        else
            text += "Poprzednie lata można obsłużyć poza programem wczytując odpowiedni formularz \rw lokalizacji "
                    "..\\Formularze\\PIT\\PIT-36\\rrrr \ri zaimportowaniu wygenerowanego w tamtym czasie pliku *.xml";
        qz::core::ShowWarning("Uwaga ! ", text);
    }
    pages_->setCurrentIndex(0);
    monthGrid_->View()->setFocus();
}

bool TOPit5Form::WritePit36Xml(const std::string& baseName) {
    const auto& c = Ctx();
    const Pit36Kind& kind = v_.linear ? Pit36Linear() : Pit36Scale();
    if (months_.State() != qz::data::DataSetState::Browse) months_.Post();
    Pit36Declaration d;
    d.advances = CollectPit36Advances(months_);  // leaves the rows on the partner's last month
    yearAdvanceTotal_ = d.advances.total;
    d.year = c.CurrentYearText;
    d.office = HandOffText("KodusCIT");
    d.partnerNip = st_.partnerNip;
    d.firstName = HandOffText("ImieOsFizPar");
    d.surname = HandOffText("NazwiskoOsFizPar");
    d.birthDate = HandOffText("DataUrOsFizPar");
    d.country = HandOffText("KodKraju");
    d.voivodeship = HandOffText("WOJEWU");
    d.district = HandOffText("POWIATU");
    d.commune = HandOffText("Gmina");
    d.street = HandOffText("Ulica");
    d.house = HandOffText("Nrdom");
    d.flat = HandOffText("Nrlok");
    d.postcode = HandOffText("KODP");
    d.postOffice = HandOffText("POCZTAU");
    // The residence is the partner's: the town of the partner's row, or, when that
    // row has none, the partner's post office, as the partners' page fills an empty
    // town. The hand-off's Miejsc is the company's town, the PIT/B's.
    d.locality = st_.partnerTown.find_first_not_of(' ') != std::string::npos ? st_.partnerTown : d.postOffice;
    d.companyTown = HandOffText("Miejsc");
    d.activityKind = HandOffText("RodzDzial");
    d.partnerRegon = st_.partnerRegon;
    d.activityPlace = HandOffText("MiejsceDzial");
    d.companyName = HandOffText("NAZWAU");
    d.companyNip = HandOffText("NIPU");
    d.companyRegon = HandOffText("REGONU");
    d.partnerCount = std::max(1, c.PartnerCount);
    d.share = st_.handOffShare;
    d.companyRevenue = st_.companyRevenue;
    d.companyCosts = st_.companyCosts;
    declarationFile_ = baseName + ".xml";
    std::string error;
    if (!WritePit36File(Pit36Folder(c.ProgramFolder), baseName, Pit36Lines(kind, d), &error)) {
        qz::core::ShowWarning("Uwaga !", error + "\r\rNie utworzono pliku e-deklaracji : " + declarationFile_);
        return false;
    }
    return true;
}

void TOPit5Form::ShowPit36ImportHelp() {
    const auto& c = Ctx();
    const Pit36Kind& kind = v_.linear ? Pit36Linear() : Pit36Scale();
    const std::string folder = Pit36Folder(c.ProgramFolder);
    qz::core::ShowInformation("Uwaga - zapamiętaj lokalizację !", Pit36LocationMessage(kind, folder, declarationFile_));
    Pit36HelpFigures f;
    f.partnerCount = std::max(1, c.PartnerCount);
    if (months_.Active() && !months_.IsEmpty()) {
        f.revenue = months_.FieldByName("C19PRZYCH").AsFloat();
        f.costs = months_.FieldByName("C20KOSZTY").AsFloat();
        f.socialYear = months_.FieldByName("CALCE34ROK").AsFloat();
        f.healthYear = months_.FieldByName("CALCZDRROK").AsFloat();
    }
    f.share = st_.handOffShare;
    f.companyRevenue = st_.companyRevenue;
    f.companyCosts = st_.companyCosts;
    f.advanceTotal = yearAdvanceTotal_;
    qz::core::ShowInformation("Uwaga !", Pit36CompletionMessage(kind, f, declarationFile_));
    // The interactive PDF form is not part of this program: the folder with the
    // file is opened for the operator, and the official form's page beside it.
    qz::os::OpenDocument(folder);
    qz::os::OpenUrl(Pit36FormPageAddress(kind));
}

}  // namespace qz::taxfiles
