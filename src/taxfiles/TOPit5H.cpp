/*
 * Runs the dialog in which a partner's monthly income tax advance is worked out, in a scale
 * variant and a linear one. The constructor takes the working data from a hand-off record, opens
 * the formula and month tables and builds the pages from a list of boxes. Loading a month sets the
 * period, evaluates the formulas over the books and writes the partner's share into that month's
 * row; leaving a box stores it, and a listener redraws all boxes. Only the month the form was
 * entered with can be changed. Closing carries its figures forward, writes the hand-off back and
 * restores the context's month.
 */
#include "taxfiles/TOPit5H.h"
#include "platform/ui/FieldEntry.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

#include "core/DataModule.h"
#include "core/HandOff.h"
#include "core/RangeDialogs.h"
#include "core/SharedProcedures.h"
#include "core/Tables.h"
#include "core/WebLinks.h"
#include "core/WorkingContext.h"
#include "platform/data/DataSetModel.h"
#include "platform/os/Paths.h"
#include "platform/os/Text.h"
#include "platform/ui/Grid.h"
#include "platform/ui/InputRules.h"
#include "shared/TypedAmount.h"
#include "taxfiles/Pit5Printouts.h"

namespace qz::taxfiles {

using qz::core::Ctx;
using qz::data::ClientDataSet;
using qz::db::Value;

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// A box of a page: the field, its caption, and whether the operator may type in it.
struct PageBox {
    // Column name in the month dataset. It is also the key by which Box() finds the widget and,
    // with "cx" in front, the widget's object name, so renaming it touches all three.
    std::string field;
    const char* caption;
    // False makes the box read-only and leaves its exit unconnected, so a computed value shown in
    // it is not written back.
    bool editable;
};
// A page of the declaration's sections. `first` is the box the page's opening
// focuses, which starts the page's chain of boxes: Up goes no further back.
struct PageDef {
    // The text is more than a caption: BuildPages looks for "A-B" in it to decide which page gets
    // the button that leads to the formulas.
    const char* title;
    std::vector<PageBox> boxes;
    // Must name one of the page's own boxes, or the page opens without moving the focus. It need
    // not be the first in the list: the page with section K begins with the computed J45PODAT but
    // opens on J46PODST.
    const char* first;
};

// Builds four blocks of nine boxes, 36 in all, whose field names are a prefix K1 to K4 plus a
// fixed ending, for example K3 and KOSZTY giving K3KOSZTY. The month table's columns have to
// follow the same pattern.
std::vector<PageBox> BusinessBoxes() {
    std::vector<PageBox> out;
    for (const char* k : {"K1", "K2", "K3", "K4"}) {
        const std::string p = k;
        // K1NIP is the partner's NIP, which selects the partner's month rows:
        // shown, never typed over.
        out.insert(out.end(), {{p + "NIP", "NIP", p != "K1"},
                               {p + "REGON", "REGON", true},
                               {p + "NAZWA", "Pełna nazwa", true},
                               {p + "MIEJSCE", "Miejsce prowadzenia działalności", true},
                               {p + "UDZIAL", "Udział %", true},
                               {p + "PRZYCH", "Przychód", true},
                               {p + "KOSZTY", "Koszty", true},
                               {p + "DOCHOD", "Dochód", false},
                               {p + "STRATA", "Strata", false}});
    }
    return out;
}

// The boxes both variants show alike: the social contributions, the health
// contribution and the advance with its decision.
std::vector<PageBox> SocialBoxes() {
    return {{"E34UBSPMC", "Składki społeczne w miesiącu", true},
            {"E34UBSPROK", "Składki społeczne poprzednich miesięcy", false},
            {"CALCE34ROK", "Składki społeczne od początku roku", false}};
}
std::vector<PageBox> HealthBoxes() {
    return {{"J46PODST", "Podstawa składki zdrowotnej", true}, {"J46ZDRMC", "Składka zdrowotna miesiąca", true},
            {"J46ZDRROK", "Składka zdrowotna poprzednich miesięcy", false},
            {"CALCZDRROK", "Składka zdrowotna od początku roku", false}};
}
std::vector<PageBox> AdvanceBoxes() {
    return {{"J52ODPOCZR", "Zaliczki za poprzednie miesiące", false}, {"J53ZALMC", "Zaliczka za miesiąc", false},
            {"CALCZALROK", "Zaliczki od początku roku", false},      {"J55NRDECYZ", "Numer decyzji", true},
            {"J56DATYDEC", "Data decyzji", true},                    {"J57KWDEC", "Kwota z decyzji", true},
            {"J58KWZREAL", "Zrealizowana wcześniej", true},          {"J59KWDOZR", "Realizowana w deklaracji", true},
            {"J60ZALPOOG", "Zaliczka po ograniczeniu", false},       {"J61REMLIKW", "Podatek od remanentu", true},
            {"J62DOZAPL", "Do zapłaty", false},                      {"J63ODSETK", "Odsetki", true}};
}
// Joins the groups in the order given. That order matters, because BuildPages places the boxes two
// to a row in list order and creates them in it, which also gives Qt's default Tab order.
std::vector<PageBox> Boxes(std::initializer_list<std::vector<PageBox>> parts) {
    std::vector<PageBox> out;
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Lists the section pages in tab order. The month table is tab 0, so entry n of this list becomes
// tab n + 1 and the formula page follows the last one: tab 5 after the four pages here, tab 4
// after the three of the linear variant.
std::vector<PageDef> PagesOf(const Pit5Variant& v) {
    if (!v.linear) {
        return {
            {"&2    A-B ", BusinessBoxes(), "K1NIP"},
            {"&3   C-D -E  ",
             {{"M1ZRODLO", "Najem 1: źródło przychodu", true}, {"M1MIEJSC", "Miejsce", true},
              {"M1PROC", "Udział %", true}, {"M1PRZYCH", "Przychód", true}, {"M1KOSZT", "Koszty", true},
              {"M1DOCH", "Dochód", false}, {"M1STRATA", "Strata", false},
              {"M2ZRODLO", "Najem 2: źródło przychodu", true}, {"M2MIEJSC", "Miejsce", true},
              {"M2PROC", "Udział %", true}, {"M2PRZYCH", "Przychód", true}, {"M2KOSZT", "Koszty", true},
              {"M2DOCH", "Dochód", false}, {"M2STRATA", "Strata", false},
              {"C19PRZYCH", "Działalność: przychód", false}, {"C20KOSZTY", "koszty", false},
              {"C21DOCHOD", "dochód", false}, {"C22STRATA", "strata", false},
              {"C23PRZYCH", "Najem: przychód", false}, {"C24KOSZTY", "koszty", false},
              {"C25DOCHOD", "dochód", false}, {"C26STRATA", "strata", false},
              {"C27RAZPRZ", "Razem: przychód", false}, {"C28RAZKOSZ", "koszty", false},
              {"C29RAZDOCH", "dochód", false}, {"C30RAZSTR", "strata", false},
              {"D31DOCHZW", "Dochody zwolnione", true}, {"D32STRUB", "Straty z lat ubiegłych", true},
              {"D33DOCHODL", "Dochód po odliczeniach", false}},
             "M1ZRODLO"},
            {"&4    F-I -J   ",
             Boxes({SocialBoxes(),
                    {{"E35ODLICZ", "Odliczenia od dochodu", true}, {"E36WYDMIE1", "Wydatki mieszkaniowe: rodzaj", true},
                     {"E36WYDMIE2", "rodzaj c.d.", true}, {"E37WYDMIE", "Wydatki mieszkaniowe", true},
                     {"E38INNE1", "Inne odliczenia: rodzaj", true}, {"E38INNE2", "rodzaj c.d.", true},
                     {"E39INNE", "Inne odliczenia", true}, {"F40DODOBN", "Dodatkowa obniżka", true},
                     {"G41DOCHZW", "Dochód zwolniony (strefa)", true}, {"H42DOCH", "Dochód", false},
                     {"I43KWZWPOD", "Kwoty zwiększające podstawę", true},
                     {"I44PODST", "Podstawa obliczenia podatku", false}}}),
             "E34UBSPMC"},
            {"&5   K ",
             Boxes({{{"J45PODAT", "Podatek wg skali", false}},
                    HealthBoxes(),
                    {{"J47ULGIINW", "Ulgi inwestycyjne", true}, {"J48ULGUCZN", "Ulgi za szkolenie uczniów", true},
                     {"J49INNEOD1", "Inne odliczenia od podatku: rodzaj", true}, {"J49INNEOD2", "rodzaj c.d.", true},
                     {"J50INNEOD", "Inne odliczenia od podatku", true},
                     {"J51PODPOCZ", "Podatek od początku roku", false}},
                    AdvanceBoxes()}),
             "J46PODST"},
        };
    }
    // The linear variant has no rental section, so the four business totals that the other variant
    // shows on its second section page are added to the end of the A-B page.
    std::vector<PageBox> ab = BusinessBoxes();
    ab.insert(ab.end(), {{"C19PRZYCH", "Razem przychód", false}, {"C20KOSZTY", "koszty", false},
                         {"C21DOCHOD", "dochód", false}, {"C22STRATA", "strata", false}});
    return {
        {"&2    A-B  ", ab, "K1NIP"},
        {"&3   C - F2  ",
         Boxes({{{"D32STRUB", "Straty z lat ubiegłych", true}},
                SocialBoxes(),
                {{"D33DOCHODL", "Dochód po odliczeniach", false},
                 {"I43KWZWPOD", "Kwoty zwiększające podstawę", true},
                 {"I44PODST", "Podstawa obliczenia podatku", false},
                 {"J45PODAT", "Podatek", false}},
                HealthBoxes(),
                {{"J51PODPOCZ", "Podatek od początku roku", false}}}),
         "D32STRUB"},
        {"&4    F3 - F5 obl.pod.", AdvanceBoxes(), "J55NRDECYZ"},
    };
}

// Digits and the characters given.
qz::ui::CharRule DigitsAnd(std::string extra) {
    // The extra characters are captured by value because the rule lives on in the line edit after
    // this call has returned.
    return [extra](const std::string& ch) {
        qz::ui::CharVerdict v;
        // A character arrives as UTF-8 text, so a letter outside ASCII is longer than one byte and
        // fails the size test. The cast is needed because isdigit is undefined for negative char
        // values.
        v.refused = !(ch.size() == 1 && (std::isdigit(static_cast<unsigned char>(ch[0])) ||
                                         extra.find(ch[0]) != std::string::npos));
        if (!v.refused) v.text = ch;
        return v;
    };
}

bool EndsWith(const std::string& s, const char* tail) {
    const std::string t(tail);
    // The length is compared first, as the subtraction would wrap round for a text shorter than
    // the tail.
    return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

// Boxes whose leaving fills the month's health contribution.
bool FillsHealth(const Pit5Variant& v, const std::string& f) {
    // The linear variant fills the contribution from its base alone. In the other one J46ZDRMC is
    // in the list itself, so emptying that box makes BoxExit put the computed amount back.
    if (v.linear) return f == "J46PODST";
    for (const char* n : {"J46PODST", "J46ZDRMC", "J47ULGIINW", "J48ULGUCZN", "J50INNEOD", "J57KWDEC", "J58KWZREAL",
                          "J59KWDOZR", "J61REMLIKW", "J63ODSETK"})
        if (f == n) return true;
    return false;
}

// The folder of a year under the data root; a path from the hand-off file that
// leaves the data root is not taken.
bool InsideDataRoot(const std::string& folder, const std::string& root) {
    namespace fs = std::filesystem;
    // With an error code the path functions report a failure here instead of throwing into the
    // constructor.
    std::error_code ec;
    // Both paths are resolved first, so ".." parts and symbolic links are followed before the
    // comparison. The weak form accepts a path whose last parts do not exist yet.
    const fs::path f = fs::weakly_canonical(fs::path(folder), ec);
    const fs::path r = fs::weakly_canonical(fs::path(root), ec);
    if (ec) return false;
    auto fi = f.begin();
    // The comparison goes folder by folder, not by text: with the root /data/firm the folder
    // /data/firm2 differs in its second part and is refused, though its text begins the same way.
    // The root itself counts as inside.
    for (auto ri = r.begin(); ri != r.end(); ++ri, ++fi) {
        if (ri->empty()) continue;
        if (fi == f.end() || *fi != *ri) return false;
    }
    return true;
}

}  // namespace

// Numbers 0 to 13 are looked up and any other gives an empty text, so callers may pass a month
// read from a row without checking it first.
std::string TOPit5Form::MonthName(int m) const { return m >= 0 && m <= 13 ? qz::core::MonthNames[m] : ""; }

// Prepares everything in a fixed order: widgets, hand-off, period, partner, tax scale, tables.
// Each early return leaves before loaded_ is set; showEvent then closes the form at once, and the
// handlers that depend on the tables return without doing anything.
TOPit5Form::TOPit5Form(const Pit5Variant& variant, QWidget* parent)
    : QDialog(parent), v_(variant), handOff_(std::make_unique<ClientDataSet>("cdsDll")) {
    setObjectName(variant.linear ? "OPit5LH" : "OPit5H");
    // Its close stores the month's figures: the focused field is judged by its exit first.
    qz::ui::SaveOnClose(this);
    auto& c = Ctx();
    // entryMonth keeps the context's month as it was before the hand-off is read. It is the one
    // month whose figures may be changed, and FormClose puts it back into the context.
    st_.entryMonth = st_.currentMonth = c.CurrentMonth;
    // Built before the first possible return, so that the form has its widgets even when the
    // hand-off cannot be read.
    BuildPages();
    print_.SetName(Pit5PrintDataSetName(v_));
    DefinePit5PrintFields(print_, v_);
    const std::string paramFolder = qz::os::JoinPath(c.RqRootFolder, "-PARAM-");
    if (!qz::core::ReadHandOffFile(*handOff_, paramFolder)) return;
    handOff_->First();
    // These two readers let a column be absent from the hand-off record: text is then empty and a
    // number 0.
    auto text = [&](const char* f) {
        const qz::data::Field* fld = handOff_->FindField(f);
        return fld ? fld->AsString() : std::string();
    };
    auto number = [&](const char* f) {
        const qz::data::Field* fld = handOff_->FindField(f);
        return fld ? fld->AsFloat() : 0.0;
    };
    // A missing or odd NRMC, which reads as 0 when the column is absent, falls back to the
    // context's month; the keys, captions and period below need a number from 1 to 12.
    int month = static_cast<int>(number("NRMC"));
    if (month < 1 || month > 12) month = c.CurrentMonth;
    c.CurrentMonth = st_.currentMonth = month;
    st_.partnerName = text("NAZWWSP");
    st_.folderNip = text("FOLDERNIP");
    st_.partnerNip = text("NIPWSP");
    st_.partnerRegon = text("RegonWsp");
    st_.handOffShare = number("UDZIAL");
    st_.companyName = text("NAZWAU");
    // Has to be set before CreatePit5Tables, which hands the address of rate_ to the calculated
    // month fields.
    rate_ = number("STCIT");
    SetPeriod(month);
    setWindowTitle(Q(std::string(v_.declaration) + " wzór(1) ZALICZKA NA POD.DOCH. za " + c.CurrentYearText + " " +
                     MonthName(month) + (v_.linear ? "  dla  " : " dla  ") + c.CurrentCompanySymbol + " - " +
                     st_.partnerName));

    const std::string yearFolder = qz::os::JoinPath(c.CompanyDataPath, c.CurrentYearText);
    folder_ = text("SCIEZKABAZ");
    // The hand-off may name another folder for the tables, but an empty path or one outside the
    // data root gives way to the company's folder for the year.
    if (folder_.empty() || !InsideDataRoot(folder_, c.RqRootFolder)) folder_ = yearFolder;

    // The partner's row of the year's partner table, by the partner key or else by
    // the NIP: its place of business is the import's default, its town the town of
    // the residence address the e-declaration carries (the hand-off's town is the
    // company's). A partner not found takes the place of whatever row is current,
    // and never another partner's town.
    try {
        qz::db::Table partners;
        partners.Open(yearFolder, qz::core::files::Partners);
        partners.SetIndexName("FoldNipX");
        // The key is tried first and the NIP only when that fails. The test for an empty NIP keeps
        // a partner without one from matching a row whose NIP is blank as well.
        const bool found = partners.FindKey({Value(st_.folderNip)}) ||
                           (!st_.partnerNip.empty() && partners.Locate("NIP", {Value(st_.partnerNip)}));
        if (found) st_.partnerTown = partners.FieldByName("MIASTO").AsString();
        if (found || !partners.IsEmpty()) st_.partnerPlace = partners.FieldByName("MIEJSCE").AsString();
    } catch (const std::exception&) {
        // No partner table: the place and the town stay empty.
    }
    // Only the variant taxed by the scale needs the table; the linear one computes with rate_. A
    // missing scale does not end the construction: the form still opens, so stored months can be
    // looked at.
    if (!v_.linear && !ReadTaxScale(paramFolder, c.CurrentYearText, scale_)) {
        qz::core::ShowWarning("Uwaga !", "Brak danych: Skalapod.db");
        scaleMissing_ = true;  // no tax from another year's scale: loading and saving stay off
    }
    if (!CreatePit5Tables()) return;
    loaded_ = true;
    // The section pages stay off until BtnWczytajClick has loaded a month, so nothing can be typed
    // into a month that was not chosen.
    SetEditablePages(false);
    if (scaleMissing_) {
        // Switching Wczytaj off also stops the question showEvent would ask and the loading by
        // Enter on the grid, since both look at this button first.
        Wczytaj->setEnabled(false);
        Import->setEnabled(false);
    }
    RefreshBoxes();
}

// Runs the closing work if the dialog is destroyed without having gone through done(); closed_
// keeps it from running twice.
TOPit5Form::~TOPit5Form() {
    if (!closed_) {
        closed_ = true;
        FormClose();
    }
    // The grids let go of their models before these are deleted, so no view is left pointing at a
    // dead one.
    if (monthGrid_) monthGrid_->SetSource(nullptr);
    if (formulaGrid_) formulaGrid_->SetSource(nullptr);
    // The models listen to the datasets, which die before the form's children.
    delete monthModel_;
    // Both models are children of the form. Deleting them here takes them off its child list, so
    // Qt does not delete them a second time.
    delete formulaModel_;
    months_.Close();
    formulas_.Close();
}

// Makes sure both tables exist, opens them, adds the working month's row if there is none and ties
// the grids to the data. On false the caller leaves loaded_ unset. Creating each file has its own
// try block so that the warning can name the file concerned.
bool TOPit5Form::CreatePit5Tables() {
    auto failed = [&](const std::exception& e, const char* file) {
        qz::core::ShowWarning("Uwaga !", std::string(e.what()) + "\r\rProblem podczas próby utworzenia zbioru : " + file);
        return false;
    };
    try {
        EnsurePit5FormulaTable(folder_, v_);
    } catch (const std::exception& e) {
        return failed(e, v_.formulaFile);
    }
    try {
        // Created only when absent, so the months already stored in the folder are kept.
        if (!qz::db::Table::Exists(folder_, v_.monthFile)) qz::db::Table::Create(folder_, Pit5MonthLayout(v_));
    } catch (const std::exception& e) {
        return failed(e, v_.monthFile);
    }
    try {
        formulaTable_.Open(folder_, v_.formulaFile);
        formulas_.SetTable(&formulaTable_);
        formulas_.Open();
        formulas_.SetIndexFieldNames("SYMB");
        formulas_.First();

        monthTable_.Open(folder_, v_.monthFile);
        // The columns come from the file's definition, the calculated fields are added next and
        // the dataset is opened last. The calculation gets the addresses of scale_ and rate_,
        // which therefore have to stay valid for as long as months_ is in use.
        months_.DefineFrom(monthTable_.Definition());
        InstallPit5CalcFields(months_, v_, &scale_, &rate_);
        months_.SetTable(&monthTable_);
        months_.Open();
        months_.SetIndexFieldNames("FOLDNIPMC");
        // Only this partner's rows; the NIP is compared as a value.
        const std::string nip = st_.partnerNip;
        // The NIP is captured as a copy, so the filter stays with the partner the form was opened
        // for.
        months_.OnFilterRecord = [nip](ClientDataSet& d) { return d.FieldByName("K1NIP").AsString() == nip; };
        months_.SetFiltered(true);
        st_.currentRowKey = Pit5RowKey(st_.folderNip, st_.currentMonth);
        // The year's table gets a row for the working month on first use. K1NIP has to be filled
        // before the post, or the filter set above would hide the new row from the form.
        if (!months_.Locate("FOLDNIPMC", {Value(st_.currentRowKey)})) {
            months_.Append();
            months_.FieldByName("FOLDNIPMC").SetValue(Value(st_.currentRowKey));
            months_.FieldByName("NRMC").SetValue(Value(std::int64_t(st_.currentMonth)));
            months_.FieldByName("K1NIP").SetValue(Value(st_.partnerNip));
            months_.FieldByName("K1REGON").SetValue(Value(st_.partnerRegon));
            months_.Post();
            if (!ApplyMonths()) return false;
        }
        // Located again so that the form starts on the working month's row, whether it was found
        // or has just been added and stored.
        months_.Locate("FOLDNIPMC", {Value(st_.currentRowKey)});
    } catch (const std::exception& e) {
        qz::core::ShowWarning("Uwaga !", e.what());
        return false;
    }
    monthModel_ = new qz::data::DataSetModel(&months_, this);
    monthModel_->SetColumns({"NRMC", "K1UDZIAL", "C19PRZYCH", "C20KOSZTY", "C21DOCHOD", "J45PODAT", "J46ZDRMC",
                             "J51PODPOCZ", "J52ODPOCZR", "J62DOZAPL", "E34UBSPMC", "E34UBSPROK", "K1NIP"});
    const std::pair<const char*, const char*> captions[] = {
        {"NRMC", "MC"},         {"K1UDZIAL", "Udział"},          {"C19PRZYCH", "Przychód"},
        {"C20KOSZTY", "Koszty"}, {"C21DOCHOD", "Dochód"},        {"J45PODAT", "Podatek wyl."},
        {"J46ZDRMC", "Zdr.m-c 7.75%"}, {"J51PODPOCZ", "Pod.od pocz.roku"}, {"J52ODPOCZR", "Zal.poprz.m-ce"},
        {"J62DOZAPL", "Do zapłaty"}, {"E34UBSPMC", "Ub.społ.mc"},  {"E34UBSPROK", "Ub.społ.rok"},
        {"K1NIP", "NIP"}};
    for (const auto& [f, cap] : captions) monthModel_->SetCaption(f, cap);
    monthGrid_->SetSource(monthModel_);
    // The month grid only shows and chooses months: every column is read-only, so
    // that a month's stored values change only through the pages' fields.
    std::vector<qz::ui::GridColumn> monthColumns;
    for (int i = 0; i < monthModel_->columnCount(); ++i) monthColumns.push_back({i, {}, 0, true});
    monthGrid_->SetColumns(std::move(monthColumns));
    formulaModel_ = new qz::data::DataSetModel(&formulas_, this);
    formulaModel_->SetColumns({"OPIS", "FORMULA"});
    formulaModel_->SetCaption("FORMULA", "FORMUŁA");
    formulaGrid_->SetSource(formulaModel_);
    // The edit box is not bound to the dataset: it is filled here, then by the grid's row change,
    // and is written back by FormulaExit.
    formulaEdit_->setText(Q(formulas_.IsEmpty() ? "" : formulas_.FieldByName("FORMULA").AsString()));
    // Storing the months resets the grid's rows and leaves it with none current: it
    // is put back on the month the dataset stands on, or a grid taking the focus
    // would take its first row and the form would follow it to January.
    months_.AddListener([this](qz::data::DataEvent e) {
        if (e == qz::data::DataEvent::DataSetChanged) SyncGridToMonth();
        RefreshBoxes();
    });
    return true;
}

// Creates the tabs in the order the rest of the class counts on: the months at index 0, the
// sections from 1 and the formulas last. It works without open tables, taking column names and
// widths from the month layout.
void TOPit5Form::BuildPages() {
    auto* layout = new QVBoxLayout(this);
    pages_ = new QTabWidget(this);
    layout->addWidget(pages_, 1);

    // Page 1: the months and the panel of the import.
    auto* p1 = new QWidget(pages_);
    auto* l1 = new QVBoxLayout(p1);
    monthGrid_ = new qz::ui::GridView(p1);
    // No cell editor opens on the month grid (F2, a double click or typing):
    // Enter and a double click load the month instead.
    monthGrid_->View()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // FormResize (PIT-5 only): the columns fit the grid's width while the window
    // is maximised and keep their own widths otherwise.
    monthGrid_->SetFitColumnsWhenMaximised(!v_.linear);
    l1->addWidget(monthGrid_, 1);
    auto* panel = new QHBoxLayout;
    companyBox_ = new QGroupBox(v_.linear ? QString::fromUtf8("Dane spólki") : QString::fromUtf8("Dane spółki"), p1);
    partnerBox_ = new QGroupBox(v_.linear ? QStringLiteral("Wspólnik") : QStringLiteral("Wpólnik"), p1);
    auto* cg = new QGridLayout(companyBox_);
    auto* pg = new QGridLayout(partnerBox_);
    // The first two captions belong to the company box and the other three to the partner box.
    // ShowPanel fills panelValues_ by the same positions, so the two lists must change together.
    const char* panelCaptions[5] = {"Przychody", "Koszty", "Przychody", "Koszty", "Udział %"};
    for (int i = 0; i < 5; ++i) {
        QGridLayout* g = i < 2 ? cg : pg;
        panelValues_[i] = new QLabel(i < 2 ? companyBox_ : partnerBox_);
        panelValues_[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // rowCount() gives the next free row of whichever box this value goes into, so the two
        // boxes fill independently.
        const int r = g->rowCount();
        g->addWidget(new QLabel(QString::fromUtf8(panelCaptions[i])), r, 0);
        g->addWidget(panelValues_[i], r, 1);
    }
    panel->addWidget(companyBox_);
    panel->addWidget(partnerBox_);
    l1->addLayout(panel);
    l1->addWidget(new QLabel(QString::fromUtf8("Zapis danych dla wybranego miesiąca następuje po wydruku deklaracji."), p1));
    l1->addWidget(new QLabel(QString::fromUtf8("Następnie program dopisuje dane wyjściowe do następnego miesiąca.  "), p1));
    pages_->addTab(p1, v_.linear ? QStringLiteral("&1   Tabela rok ") : QStringLiteral("&1   Tabela-rok "));
    // Enter obeys the button's state, so a month cannot be loaded this way once Wczytaj has been
    // switched off.
    connect(monthGrid_, &qz::ui::GridView::enterPressed, this, [this](int) {
        if (Wczytaj->isEnabled()) BtnWczytajClick();
    });
    // Makes the dataset follow the grid. Rows count from 0 and records from 1, and a row of -1
    // means that none is current. Outside Browse the move is skipped, as a pending edit belongs to
    // the record it was started on.
    connect(monthGrid_, &qz::ui::GridView::currentRowChanged, this, [this](int row) {
        if (row >= 0 && months_.Active() && months_.State() == qz::data::DataSetState::Browse)
            months_.SetRecNo(row + 1);
    });
    connect(monthGrid_, &qz::ui::GridView::helpRequested, this, [] { qz::core::OpenHelpTopic("wydruki"); });

    // The pages of the declaration's sections; text fields take capitals, the rest
    // numbers. A text field takes no more than its column holds.
    std::map<std::string, int> alphaFields;
    for (const auto& f : Pit5MonthLayout(v_).fields)
        if (f.type == qz::db::FieldType::Alpha) alphaFields[f.name] = f.size;
    // The list is indexed by tab number, so two empty places are added for the month and formula
    // tabs: four section pages give six places, of which 0 and 5 stay null.
    pageFirstBox_.assign(PagesOf(v_).size() + 2, nullptr);
    for (const auto& page : PagesOf(v_)) {
        auto* scroll = new QScrollArea(pages_);
        scroll->setWidgetResizable(true);
        auto* w = new QWidget(scroll);
        auto* g = new QGridLayout(w);
        int i = 0;
        for (const auto& b : page.boxes) {
            auto* e = new QLineEdit(w);
            // A copy for the exit handler below, which outlives the loop and must keep its own
            // name of the field.
            const std::string field = b.field;
            e->setObjectName(Q("cx" + field));
            e->setReadOnly(!b.editable);
            if (b.editable) {
                const auto alpha = alphaFields.find(field);
                const bool text = alpha != alphaFields.end();
                if (text && alpha->second > 0) e->setMaxLength(alpha->second);
                // The endings are tested before the column type, so a NIP box takes digits and
                // dashes and a REGON box digits alone, even where the column holds text.
                if (EndsWith(field, "NIP")) qz::ui::SetInputRule(e, DigitsAnd("-"));
                else if (EndsWith(field, "REGON")) qz::ui::SetInputRule(e, DigitsAnd(""));
                else if (!text) qz::ui::SetInputRule(e, qz::ui::AmountRule());
                else qz::ui::SetCapitals(e);
                // Only boxes open to typing are connected. A read-only box can lose the focus too,
                // and its displayed value must not be stored as if it had been entered.
                connect(e, &QLineEdit::editingFinished, this, [this, field] { BoxExit(field); });
            }
            auto* label = new QLabel(QString::fromUtf8(b.caption), w);
            label->setBuddy(e);
            // Two boxes to a row, each with its label on the left: the fourth box, i = 3, gets row
            // 1 with its label in column 2 and its field in column 3.
            const int col = (i % 2) * 2, row = i / 2;
            g->addWidget(label, row, col);
            g->addWidget(e, row, col + 1);
            boxes_.push_back({field, e});
            if (field == page.first) {
                // The page is added to the tabs after this loop, so count() is already the index
                // it will get: 1 for the first section page.
                pageFirstBox_[pages_->count()] = e;
                e->installEventFilter(this);  // Up stays in the chain's first box
            }
            ++i;
        }
        if (std::string(page.title).find("A-B") != std::string::npos) {
            // Revenue and costs come from the formulas: " F" shows them.
            auto* f = new QPushButton(QStringLiteral(" F"), w);
            f->setToolTip(QString::fromUtf8("Sprawdź formułę do importu"));
            connect(f, &QPushButton::clicked, this, [this] { pages_->setCurrentIndex(formulaPage_); });
            g->addWidget(f, g->rowCount(), 0);
        }
        // An empty row at the bottom takes the spare height, which keeps the boxes together at the
        // top of the page.
        g->setRowStretch(g->rowCount(), 1);
        scroll->setWidget(w);
        pages_->addTab(scroll, QString::fromUtf8(page.title));
    }

    // The formula page.
    auto* pf = new QWidget(pages_);
    auto* lf = new QVBoxLayout(pf);
    formulaGrid_ = new qz::ui::GridView(pf);
    lf->addWidget(formulaGrid_, 1);
    auto* fl = new QLabel(QString::fromUtf8("Edytuj formułę"), pf);
    formulaEdit_ = new QLineEdit(pf);
    formulaEdit_->setObjectName("cxDBEditFormula");
    formulaEdit_->setMaxLength(255);
    fl->setBuddy(formulaEdit_);
    lf->addWidget(fl);
    lf->addWidget(formulaEdit_);
    lf->addWidget(new QLabel(QString::fromUtf8("Formuła np.  [+OWN 010] [-OMA 010-01]  dostępne kody :  OWN, OMA, SWN, "
                                               "SMA, SAL  gdzie O-obroty  S-saldo "),
                             pf));
    // The index is kept because it differs between the variants; PageChange and SetEditablePages
    // use it to tell this page from the sections.
    formulaPage_ = pages_->addTab(pf, v_.linear ? QString::fromUtf8("&5  FORMUŁY") : QString::fromUtf8("&6  FORMUŁY"));
    connect(formulaEdit_, &QLineEdit::editingFinished, this, &TOPit5Form::FormulaExit);
    // Shows the chosen row's formula in the edit box. The record has to move first, since
    // FormulaExit writes into whichever record is current.
    connect(formulaGrid_, &qz::ui::GridView::currentRowChanged, this, [this](int row) {
        if (row < 0 || !formulas_.Active() || formulas_.State() != qz::data::DataSetState::Browse) return;
        formulas_.SetRecNo(row + 1);
        formulaEdit_->setText(Q(formulas_.FieldByName("FORMULA").AsString()));
    });
    connect(formulaGrid_, &qz::ui::GridView::enterPressed, this, [this](int) { formulaEdit_->setFocus(); });
    // Connected after the last addTab, because adding the first tab already changes the current
    // index and would call PageChange on a half-built form.
    connect(pages_, &QTabWidget::currentChanged, this, &TOPit5Form::PageChange);

    auto* buttons = new QHBoxLayout;
    auto button = [&](QPushButton*& b, const char* caption, const char* name, const char* hint) {
        b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(name);
        // In a QDialog an auto-default button is pressed by Enter. Here Enter ends the entry in a
        // box or loads a month, and must not set off a button as well.
        b->setAutoDefault(false);
        if (hint) b->setToolTip(QString::fromUtf8(hint));
        buttons->addWidget(b);
    };
    button(Wczytaj, "&Wczytaj    ", "cxBtnWczytaj",
           v_.linear ? "Wczytanie danych do PIT-5L za wybrany miesiąc" : "Wczytanie danych do PIT-5 za wybrany miesiąc");
    button(Import, v_.linear ? "&Import    " : "&Import     ", "cxImportBtn", "Import danych do formularza");
    button(Drukuj, v_.linear ? "&Drukuj   PIT-5L" : "&Drukuj  PIT-5", "cxDrukujBtn", "Wyświetl - Drukuj");
    button(EDeklar, v_.linear ? "&E-Deklar.-PIT-36L" : "&E-Deklar.-PIT-36", v_.linear ? "cxEDeklPIT36L" : "cxEDeklPIT36",
           v_.linear ? "E-Deklaracja - PIT-36L" : "E-Deklaracja - PIT-36");
    button(Pomoc, "&Pomoc    ", "PomocBtn", nullptr);
    button(Zakoncz, "&Zakończ  ", "cxZakonczBtn", "Zakończenie procedury");
    // Printing waits for a loaded month; the e-declaration refuses until December is loaded.
    Drukuj->setEnabled(false);
    layout->addLayout(buttons);
    connect(Wczytaj, &QPushButton::clicked, this, &TOPit5Form::BtnWczytajClick);
    connect(Import, &QPushButton::clicked, this, &TOPit5Form::ImportBtnClick);
    connect(Drukuj, &QPushButton::clicked, this, &TOPit5Form::DrukujBtnClick);
    connect(EDeklar, &QPushButton::clicked, this, &TOPit5Form::EDeklarClick);
    connect(Pomoc, &QPushButton::clicked, this, [this] {
        qz::core::OpenHelpTopic("wydruki");
        if (pages_->currentIndex() == 0) monthGrid_->View()->setFocus();
    });
    // Goes through reject() to done(), so this button stores the month in the same way as closing
    // the window does.
    connect(Zakoncz, &QPushButton::clicked, this, &QDialog::reject);
}

// Searches the list of boxes and gives nullptr for a field that has none.
QLineEdit* TOPit5Form::Box(const std::string& field) const {
    for (const auto& [f, e] : boxes_)
        if (f == field) return e;
    return nullptr;
}

// Writes the current month's row into the boxes. It can run on every dataset event without storing
// anything, because setText does not emit editingFinished and so does not reach BoxExit. It also
// clears the modified flag that the test below relies on.
void TOPit5Form::RefreshBoxes() {
    if (!months_.Active()) return;
    const bool empty = months_.IsEmpty();
    for (const auto& [f, e] : boxes_) {
        // The box the operator is typing in keeps what is typed; the box the keyboard
        // has only just reached shows the month as it stands (a contribution its
        // neighbour's exit filled), or leaving it would store the stale text.
        if (e->hasFocus() && !e->isReadOnly() && e->isModified()) continue;
        const qz::data::Field* fld = months_.FindField(f);
        // A field the dataset does not know, or a table without rows, leaves the box empty instead
        // of showing the previous month's value.
        if (!fld || empty) {
            e->clear();
            continue;
        }
        // A number never entered is shown as an empty box, so that it can be told from a stored 0.
        if (fld->Type() == qz::data::DataType::String) e->setText(Q(fld->AsString()));
        else if (fld->IsNull()) e->clear();
        else e->setText(Q(qz::os::FormatAmount(fld->AsFloat(), f == "NRMC" ? 0 : 2)));
    }
}

// Switches the section tabs only. The months and the formulas stay reachable in every state, since
// a month is chosen on the one and a faulty formula corrected on the other.
void TOPit5Form::SetEditablePages(bool on) {
    for (int i = 1; i < pages_->count(); ++i)
        if (i != formulaPage_) pages_->setTabEnabled(i, on);
}

// The period always starts on 1 January, so the turnovers are totals from the start of the year:
// loading March collects January to March, not March alone.
void TOPit5Form::SetPeriod(int month) {
    auto& c = Ctx();
    c.ReportMonthText = Pit5MonthText(month);
    c.DateFrom = c.CurrentYearText + "-01-01";
    // Has to come before DateTo is put together, which reads the LastDayOfMonth set by this call.
    qz::core::SetLastDayOfMonth(month, c.CurrentYear);
    c.DateTo = c.CurrentYearText + "-" + c.ReportMonthText + "-" + c.LastDayOfMonth;
}

// Names the month of the row the dataset stands on, and falls back to the loaded month while there
// is no row to read.
void TOPit5Form::SetCaption() {
    const auto& c = Ctx();
    const int m = months_.Active() && !months_.IsEmpty() ? static_cast<int>(months_.FieldByName("NRMC").AsInteger())
                                                        : st_.currentMonth;
    setWindowTitle(Q(std::string(v_.declaration) + " wzór(1) ZALICZKA NA POD.DOCH. za : " + c.CurrentYearText + " " +
                     MonthName(m) + "  dla : " + c.CurrentCompanySymbol + " - " + st_.partnerName));
}

bool TOPit5Form::ApplyMonths() { return qz::core::ApplyAndReport(months_, v_.monthFile); }

// The counterpart of the grid's row handler: there the dataset follows the grid, here the grid is
// put back on the dataset's record, counted from 1 there and from 0 here. During an edit nothing
// is moved.
void TOPit5Form::SyncGridToMonth() {
    if (!months_.Active() || months_.IsEmpty() || months_.State() != qz::data::DataSetState::Browse) return;
    monthGrid_->SetCurrentSourceRow(months_.RecNo() - 1);
}

void TOPit5Form::ShowMonthChange(int rowMonth) {
    qz::core::ShowWarning("Uwaga ! ", "Zmiana miesiąca.\rMiesiąc rozliczeniowy wczytany pierwszorazowo : " +
                                          MonthName(st_.entryMonth) +
                                          "\r\rWczytaj dane za wybrany miesiąc rozliczeniowy : " + MonthName(rowMonth) +
                                          "\rDane za miesiąc : " + MonthName(rowMonth) + "\rsą niedostępne dla zmian.");
}

// Decides what a newly opened tab may do. If the grid stands on another month than the loaded one,
// the sections and printing are switched off; if the sections are on, the page gets its starting
// focus; if they are off, the first section page leads back to the months.
void TOPit5Form::PageChange(int index) {
    untouchedBox_ = nullptr;
    // Until ImportBtnClick has accepted a month there is nothing to compare the grid's row with.
    if (!st_.monthLoaded || index < 0) return;
    const int rowMonth = months_.IsEmpty() ? 0 : static_cast<int>(months_.FieldByName("NRMC").AsInteger());
    if (rowMonth != st_.currentMonth) {
        // The grid stands on another month than the one loaded: that month may be
        // viewed on the grid, not changed nor printed. A section page whose tab is
        // switched off cannot stay open, so the form goes back to the months first.
        if (index != 0 && index != formulaPage_) pages_->setCurrentIndex(0);
        SetEditablePages(false);
        Drukuj->setEnabled(false);
        if (pages_->currentIndex() == 0) monthGrid_->View()->setFocus();
        // index still holds the page that was asked for, even if the form has gone back to the
        // months by now. The message is shown for the first section page only.
        if (index == 1) ShowMonthChange(rowMonth);
        return;
    }
    // The state of tab 1 stands for all section tabs, as SetEditablePages switches them together.
    if (pages_->isTabEnabled(1)) {
        // The page opens on its first box.
        if (index == 0) {
            monthGrid_->View()->setFocus();
        } else if (index == formulaPage_) {
            formulaGrid_->View()->setFocus();
        } else if (QLineEdit* first = pageFirstBox_[index]) {
            // With the Tab reason a line edit selects its whole text, so typing replaces the old
            // value.
            first->setFocus(Qt::TabFocusReason);
            // Leaving it untouched stores nothing (its exit would fill the health
            // contribution or write 0 over an empty value).
            untouchedBox_ = first;
            // Remembered as text, so that BoxExit can tell a box that was merely passed through
            // from one that was changed.
            untouchedText_ = first->text();
        }
        return;
    }
    if (index == 0) {
        monthGrid_->View()->setFocus();
    } else if (index == 1 && !Drukuj->isEnabled()) {
        pages_->setCurrentIndex(0);
        monthGrid_->View()->setFocus();
        ShowMonthChange(rowMonth);
    }
}

bool TOPit5Form::eventFilter(QObject* watched, QEvent* event) {
    // Up in the first box of a page's chain goes nowhere: the chain starts there.
    if (event->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(event);
        // Up with Alt, Ctrl or Shift is let through. The keypad flag is left out of the test on
        // purpose of matching: some platforms set it for ordinary arrow keys, and these have to be
        // stopped as well.
        if (k->key() == Qt::Key_Up && !(k->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::ShiftModifier)) &&
            std::find(pageFirstBox_.begin(), pageFirstBox_.end(), watched) != pageFirstBox_.end())
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TOPit5Form::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (!loaded_) {
        // Queued, because the dialog is still being shown at this point; it closes as soon as the
        // event loop takes over.
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
        return;
    }
    pages_->setCurrentIndex(0);
    // The grid stands on the entry month's row before it takes the focus: a focused
    // grid without a current row takes its first one, and the dataset would follow
    // it to January before the first question names the month.
    SyncGridToMonth();
    monthGrid_->View()->setFocus();
    // Also queued, so that the question about the month appears over a form that is already on the
    // screen. With the tax scale missing the button is off and nothing is asked.
    if (Wczytaj->isEnabled()) QMetaObject::invokeMethod(this, &TOPit5Form::BtnWczytajClick, Qt::QueuedConnection);
}

// Loads the month the grid stands on, after asking. A refusal switches the sections and printing
// off, whatever was loaded before. After consent the order counts: the month and its period are
// set first, because ImportBtnClick reads both.
void TOPit5Form::BtnWczytajClick() {
    if (!loaded_ || scaleMissing_ || months_.IsEmpty()) return;
    auto& c = Ctx();
    pages_->setCurrentIndex(0);
    monthGrid_->View()->setFocus();
    const int month = static_cast<int>(months_.FieldByName("NRMC").AsInteger());
    if (!qz::core::AskInformation("Uwaga ! ", std::string("Wybór miesiąca.\rWczytać dane do ") + v_.declaration +
                                                  " za miesiąc : " + c.CurrentYearText + " " + MonthName(month) +
                                                  " ?")) {
        SetEditablePages(false);
        Drukuj->setEnabled(false);
        pages_->setCurrentIndex(0);
        return;
    }
    // Switched on before the import, which switches them off again when the month is not the entry
    // month or the month before it has no row.
    SetEditablePages(true);
    if (month == 12) EDeklar->setEnabled(true);
    // The context follows the chosen month while the form is open, and FormClose reports this
    // value in the hand-off before it restores the entry month.
    c.CurrentMonth = st_.currentMonth = month;
    SetPeriod(month);
    SetCaption();
    ImportBtnClick();
    monthGrid_->View()->setFocus();
}

// Shows the company's revenue and costs beside the partner's part of them. The share is passed in
// because the entry month uses the one from the hand-off and another month the one stored in its
// row.
void TOPit5Form::ShowPanel(double share, int month) {
    const auto& c = Ctx();
    companyBox_->setTitle(Q("Dane spółki : " + c.CurrentCompanySymbol + "  za : " + c.CurrentYearText + "  " +
                            MonthName(month)));
    partnerBox_->setTitle(Q("Wspólnik : " + st_.partnerName));
    const double values[5] = {st_.companyRevenue, st_.companyCosts, PartnerShareOf(st_.companyRevenue, share),
                              PartnerShareOf(st_.companyCosts, share), share};
    for (int i = 0; i < 5; ++i) {
        const std::string t = qz::core::FormatAmountGrouped(values[i]);
        // Drops the leading spaces of the formatted amount. For a text of spaces alone the search
        // gives npos, and substr would throw on that; the min turns it into the text's length and
        // so into an empty result.
        panelValues_[i]->setText(Q(t.substr(std::min(t.find_first_not_of(' '), t.size()))));
    }
}

// Evaluates the formulas over the books and gives the loaded month its revenue and costs. It
// checks that the preceding month has a row, finds or adds the row of this one, and then either
// writes the partner's share, for the entry month, or only displays it, for any other.
void TOPit5Form::ImportBtnClick() {
    if (!loaded_ || scaleMissing_) return;
    auto& c = Ctx();
    Pit5CompanyTotals totals;
    try {
        // A formula still being edited is posted first, so that the calculation uses it.
        if (formulas_.State() != qz::data::DataSetState::Browse) formulas_.Post();
        std::vector<Pit5FormulaRow> rows;
        // Reading through a second cursor leaves the formula grid and its edit box on the row the
        // operator has chosen.
        auto cursor = formulas_.CloneCursor();
        cursor->SetIndexFieldNames("SYMB");
        for (cursor->First(); !cursor->Eof(); cursor->Next())
            rows.push_back({static_cast<int>(cursor->FieldByName("WIERSZ").AsInteger()),
                            cursor->FieldByName("FORMULA").AsString()});
        const auto turnovers =
            CollectPeriodTurnovers(qz::os::JoinPath(c.CompanyDataPath, c.CurrentYearText), c.DateFrom, c.DateTo);
        totals = EvaluatePit5Formulas(rows, turnovers);
    } catch (const std::exception& e) {
        // Nothing has been changed up to here, so after an error the month's row and the panel
        // keep their earlier figures.
        qz::core::ShowWarning("Uwaga !", e.what());
        return;
    }
    st_.companyRevenue = totals.revenue;
    st_.companyCosts = totals.costs;

    // Looks the month up by its row key; a null result means that there is no such row.
    auto hasRow = [&](int month) {
        return !months_.Lookup("FOLDNIPMC", {Value(Pit5RowKey(st_.folderNip, month))}, "FOLDNIPMC").IsNull();
    };
    // The months build on one another, so May is accepted only if April has a row, while January
    // needs none. The flag also governs PageChange and BoxExit, which do not act on a month that
    // was refused here.
    st_.monthLoaded = st_.currentMonth <= 1 || hasRow(st_.currentMonth - 1);
    if (!st_.monthLoaded) {
        SetEditablePages(false);
        // Not switched on again in this class, so the operator has to leave the form and start
        // from the earlier month, as the message says.
        Wczytaj->setEnabled(false);
        Drukuj->setEnabled(false);
        pages_->setCurrentIndex(0);
        monthGrid_->View()->setFocus();
        const std::string name = MonthName(st_.currentMonth);
        qz::core::ShowWarning("Uwaga Błąd !", std::string("Brak zapisu w ") + v_.declaration +
                                                  " za miesiąc poprzedzający : " + name +
                                                  "\r\rZakończ procedurę i wczytaj poprzedni miesiąc.\rOdśwież zapisy "
                                                  "narastająco od STYCZEŃ do " + name +
                                                  "\r\rSytuacja taka mogła wystąpić po zmianie symbolu NIP wspólnika\ri "
                                                  "wcześniejszym wykonaniu tej procedury dla poprzedniego NIP-u.");
        return;
    }
    // Computed anew because the month may have changed since the table was opened; the key joins
    // the partner and the month.
    st_.currentRowKey = Pit5RowKey(st_.folderNip, st_.currentMonth);
    if (!months_.Locate("FOLDNIPMC", {Value(st_.currentRowKey)})) {
        months_.Append();
        months_.FieldByName("FOLDNIPMC").SetValue(Value(st_.currentRowKey));
        months_.FieldByName("NRMC").SetValue(Value(std::int64_t(st_.currentMonth)));
        // Needed for the row to pass the partner filter, without which the search below would not
        // find it.
        months_.FieldByName("K1NIP").SetValue(Value(st_.partnerNip));
        months_.Post();
    }
    if (!months_.Locate("FOLDNIPMC", {Value(st_.currentRowKey)})) {
        qz::core::ShowWarning("Uwaga !", "Brak danych ???");
    } else if (st_.currentMonth == st_.entryMonth) {
        months_.Edit();
        // Identity data are filled only where they are empty, so what the operator has corrected
        // survives a repeated import.
        auto fillEmpty = [&](const char* f, const std::string& value) {
            if (months_.FieldByName(f).AsString().empty()) months_.FieldByName(f).SetValue(Value(value));
        };
        fillEmpty("K1NIP", st_.partnerNip);
        fillEmpty("K1REGON", st_.partnerRegon);
        fillEmpty("K1NAZWA", st_.companyName);
        fillEmpty("K1MIEJSCE", st_.partnerPlace);
        // Unlike the fields above, the share, revenue and costs are replaced on every import, even
        // if they were typed over in their boxes.
        months_.FieldByName("K1UDZIAL").SetValue(Value(st_.handOffShare));
        months_.FieldByName("K1PRZYCH").SetValue(Value(PartnerShareOf(st_.companyRevenue, st_.handOffShare)));
        months_.FieldByName("K1KOSZTY").SetValue(Value(PartnerShareOf(st_.companyCosts, st_.handOffShare)));
        months_.Post();
        ApplyMonths();
        ShowPanel(st_.handOffShare, st_.entryMonth);
    } else {
        // Another month is shown with its own share and today's books, never stored.
        const std::string entry = MonthName(st_.entryMonth);
        qz::core::ShowWarning("Uwaga !", "Wczytano dane za inny miesiąc niż pierwszorazowo za mc " + entry +
                                             "\rDane za ten miesiąc są niedostępne dla zmian.\r\rPo zapoznaniu się z "
                                             "zapisami i ewentualnym wydruku \rnależy ponownie wczytać dane za mc " +
                                             entry + "\raby umożliwić edycję danych.");
        // BoxExit refuses a month other than the entry month too, so the row is protected even if
        // a box is left after this.
        SetEditablePages(false);
        pages_->setCurrentIndex(0);
        st_.rowShare = months_.FieldByName("K1UDZIAL").AsFloat();
        ShowPanel(st_.rowShare, st_.currentMonth);
    }
    // Tested after the figures have been written and shown. With a bracket error the form opens
    // the formula page before the message, and this import does not switch printing on.
    if (totals.bracketError) {
        pages_->setCurrentIndex(formulaPage_);
        qz::core::ShowWarning("Uwaga błąd !", "-Sprawdź poprawność wpisania formuły.\r-Sprawdź nawiasy klamrowe [ ] dla "
                                              "poszczególnych pozycji.");
    } else {
        Drukuj->setEnabled(true);
        if (st_.currentMonth == 12) EDeklar->setEnabled(true);
        monthGrid_->View()->setFocus();
    }
}

// Stores one box when it is left. The entry is checked against the month's state, converted by the
// column's type, posted if it differs, followed by the health contribution where that applies, and
// written to the file. In the states where changes are barred the box is just reset to the stored
// value.
void TOPit5Form::BoxExit(const std::string& field) {
    if (QLineEdit* e = Box(field); e && e == untouchedBox_) {
        // The box a page's opening focused, left as it was: nothing to store.
        untouchedBox_ = nullptr;
        if (e->text() == untouchedText_) {
            RefreshBoxes();
            return;
        }
    }
    // Changes are taken only for a loaded month that is also the entry month. Any other box is
    // redrawn, which discards what was typed.
    if (!loaded_ || months_.IsEmpty() || !st_.monthLoaded || st_.currentMonth != st_.entryMonth) {
        RefreshBoxes();
        return;
    }
    // The grid may have moved the dataset to another row since the month was loaded; the value
    // would then land in the wrong month.
    if (months_.FieldByName("NRMC").AsInteger() != st_.currentMonth) {
        RefreshBoxes();
        return;
    }
    QLineEdit* e = Box(field);
    qz::data::Field& f = months_.FieldByName(field);
    Value value;
    if (f.Type() == qz::data::DataType::String) {
        value = Value(e->text().toStdString());
    } else {
        // An empty box is 0; what is not an amount, one beyond the limit or one
        // of more than two decimals is refused, and the box keeps the text to be
        // corrected while the month keeps its stored value.
        const std::string typed = e->text().toStdString();
        const qz::shared::TypedAmount amount = qz::shared::ReadTypedGrosze(typed);
        if (amount.fault != qz::shared::TypedAmountFault::None && amount.fault != qz::shared::TypedAmountFault::Empty) {
            qz::core::ShowWarning("Uwaga !", qz::shared::TypedAmountFaultText(field, typed, amount));
            return;
        }
        value = Value(amount.value);
    }
    // Comparing first means that passing through a box without changing it leaves no edit behind
    // and causes no write to the file.
    const bool changed = !(f.Value() == value);
    if (changed) {
        months_.Edit();
        f.SetValue(value);
        months_.Post();
    }
    // Runs after the box's own value has been posted, so a base typed just now is already used. An
    // amount other than 0 is left alone: once the contribution is set, a later change of the base
    // does not recompute it.
    if (FillsHealth(v_, field) && months_.FieldByName("J46ZDRMC").AsFloat() == 0) {
        months_.Edit();
        months_.FieldByName("J46ZDRMC").SetValue(Value(HealthContribution(months_.FieldByName("J46PODST").AsFloat())));
        months_.Post();
    }
    // One write covers both the box and the contribution derived from it.
    if (months_.ChangeCount() > 0) ApplyMonths();
    // After Enter the box still has the focus and counts as modified, so it keeps the text as
    // typed; it is redrawn in the amount format by a refresh after the focus has gone.
    RefreshBoxes();
}

// Stores an edited formula in the current row and in its file at once. The month's figures keep
// the result of the old formula until the next import.
void TOPit5Form::FormulaExit() {
    if (!loaded_ || formulas_.IsEmpty()) return;
    const std::string text = formulaEdit_->text().toStdString();
    // Ends the call when nothing was changed. It also stops a repeat: moving the focus to the grid
    // below can make the edit box report the end of editing again, by which time the texts are
    // equal.
    if (formulas_.FieldByName("FORMULA").AsString() == text) return;
    formulas_.Edit();
    formulas_.FieldByName("FORMULA").SetValue(Value(text));
    formulas_.Post();
    qz::core::ApplyAndReport(formulas_, v_.formulaFile);
    formulaGrid_->View()->setFocus();
}

// Does the closing work once: formulas first, then the months with the carry to the next one, then
// the hand-back, and the context's month last. Each part checks that its dataset is open, because
// the form may close after a start that broke off early.
void TOPit5Form::FormClose() {
    auto& c = Ctx();
    if (formulas_.Active() && formulas_.State() != qz::data::DataSetState::Browse) formulas_.Post();
    if (formulas_.Active() && formulas_.ChangeCount() > 0) qz::core::ApplyAndReport(formulas_, v_.formulaFile);
    if (months_.Active()) {
        if (months_.State() != qz::data::DataSetState::Browse) months_.Post();
        // Comes before the changes are counted, so that the figures carried into the next month
        // are written together with the current ones.
        CarryPit5MonthForward(months_, st_);
        if (months_.ChangeCount() > 0) ApplyMonths();
    }
    if (print_.Active()) print_.Close();
    if (handOff_->Active()) {
        // The hand-back: one record of the same fields with the month and the amount to pay.
        handOff_->EmptyDataSet();
        handOff_->Append();
        // Takes the month loaded last, and so has to run before the entry month is restored at the
        // end.
        handOff_->FieldByName("NRMC").SetValue(Value(std::int64_t(c.CurrentMonth)));
        handOff_->FieldByName("KWOTA").SetValue(Value(st_.amountToPay));
        handOff_->Post();
        const std::string path = qz::core::HandOffPath(qz::os::JoinPath(c.RqRootFolder, "-PARAM-"));
        try {
            handOff_->SaveToFile(path);
        } catch (const std::exception& e) {
            qz::core::ShowWarning("Uwaga !", std::string(e.what()) + "\r\rNie zapisano zbioru Par_dll.XML");
            // The error code keeps a failed removal from throwing, which matters because this
            // method is also called from the destructor.
            std::error_code ec;
            std::filesystem::remove(path, ec);  // no reader may take the old record
        }
        handOff_->Close();
    }
    c.CurrentMonth = st_.entryMonth;
}

// Both accepting and rejecting the dialog end here. The data are stored before QDialog::done ends
// the modal run, so the caller finds the hand-back already written. closed_ is set first, so that
// a second call during the closing messages does not start the work again.
void TOPit5Form::done(int r) {
    if (!closed_) {
        closed_ = true;
        FormClose();
    }
    QDialog::done(r);
}

}  // namespace qz::taxfiles
