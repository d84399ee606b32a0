#include "warehouse/MagDataModule.h"

#include <memory>

#include "core/SharedProcedures.h"
#include "core/YearPrepFrame.h"
#include "platform/ui/Skins.h"
#include "warehouse/MagTyp.h"
#include "warehouse/WarehouseTables.h"

namespace qz::warehouse {

using qz::core::RoundAmount;
using qz::data::ClientDataSet;
using qz::data::DataType;
using qz::data::Field;
using qz::db::Value;

// --- Rules ---------------------------------------------------------------------

LineValues ComputeLineValues(double quantity, double price, double vatRate, bool pricesGross) {
    LineValues v;
    v.amount = RoundAmount(-2, quantity * price);
    if (pricesGross) {
        v.gross = v.amount;
        v.net = RoundAmount(-2, v.gross / (vatRate / 100 + 1));
        v.vat = v.gross - v.net;
    } else {
        v.net = v.amount;
        v.vat = RoundAmount(-2, vatRate * v.net / 100);
        v.gross = v.net + v.vat;
    }
    return v;
}

HeaderSums ComputeHeaderSums(double netto22, double netto07, double netto05, double netto03, double netto00,
                             double nettoZw, double vat22, double vat07, double vat05, double vat03) {
    HeaderSums s;
    s.net = netto22 + netto07 + netto05 + netto03 + netto00 + nettoZw;
    s.vat = vat22 + vat07 + vat05 + vat03;
    s.gross = s.net + s.vat;
    return s;
}

GoodsStock ComputeGoodsStock(double received, double issued) {
    GoodsStock g;
    g.difference = RoundAmount(-4, received - issued);
    g.onHand = g.difference > 0.00009 ? g.difference : 0;
    return g;
}

double MarkedUpPrice(double price, double costPercent) { return RoundAmount(-2, price * (costPercent / 100 + 1)); }

std::string TextPart(std::string_view text, std::size_t from, std::size_t to) {
    std::string part = qz::core::Chars(std::string(text), from, to);
    std::size_t have = 0;
    for (unsigned char ch : part)
        if ((ch & 0xC0) != 0x80) ++have;
    while (have < to - from + 1) {
        part += ' ';
        ++have;
    }
    return part;
}

// --- Dataset handlers ------------------------------------------------------------

namespace {

double Num(ClientDataSet& ds, const char* field) { return ds.FieldByName(field).AsFloat(); }

void AddCalc(ClientDataSet& ds, std::function<void(ClientDataSet&)> calc) {
    auto previous = ds.OnCalcFields;
    ds.OnCalcFields = [previous, calc](ClientDataSet& d) {
        if (previous) previous(d);
        calc(d);
    };
}

}  // namespace

namespace {

// The fields a calculated-field handler reads and writes, found by name once when
// it is installed: the handler runs for every row a year's table loads, and a
// clone or a detached copy of the dataset has the same layout. Each use checks
// that the place still holds the name and looks it up again otherwise.
class FieldPlaces {
public:
    FieldPlaces(ClientDataSet& ds, std::initializer_list<const char*> names) {
        for (const char* n : names) {
            const Field* f = ds.FindField(n);
            at_.emplace_back(n, f ? f->Index() : -1);
        }
    }
    Field& operator()(ClientDataSet& d, std::size_t i) const {
        const auto& [name, place] = at_[i];
        if (place >= 0 && place < d.FieldCount()) {
            Field& f = d.Fields(place);
            if (f.FieldName() == name) return f;
        }
        return d.FieldByName(name);
    }
    double Num(ClientDataSet& d, std::size_t i) const { return (*this)(d, i).AsFloat(); }

private:
    std::vector<std::pair<std::string, int>> at_;
};

}  // namespace

void InstallHeaderCalcFields(ClientDataSet& ds, bool analysis) {
    ds.AddCalcField("MCREJ", DataType::String, 2);
    ds.AddCalcField("SUMNETTO", DataType::Float);
    ds.AddCalcField("SUMVAT", DataType::Float);
    ds.AddCalcField("SUMBRUTTO", DataType::Float);
    if (analysis) ds.AddCalcField("GrDow", DataType::String, 2);
    enum { N22, N07, N05, N03, N00, NZW, V22, V07, V05, V03, Date, Month, Net, Vat, Gross, Doc, Group };
    const FieldPlaces f(ds, {"D1NETTO22", "D1NETTO07", "D1NETTO05", "D1NETTO03", "D1NETTO00", "D1NETTOZW", "D1VAT22",
                             "D1VAT07", "D1VAT05", "D1VAT03", "DATAD", "MCREJ", "SUMNETTO", "SUMVAT", "SUMBRUTTO",
                             "DOWOD", "GrDow"});
    AddCalc(ds, [analysis, f](ClientDataSet& d) {
        const HeaderSums s = ComputeHeaderSums(f.Num(d, N22), f.Num(d, N07), f.Num(d, N05), f.Num(d, N03),
                                               f.Num(d, N00), f.Num(d, NZW), f.Num(d, V22), f.Num(d, V07),
                                               f.Num(d, V05), f.Num(d, V03));
        f(d, Month).SetValue(TextPart(f(d, Date).AsString(), 6, 7));
        f(d, Net).SetValue(s.net);
        f(d, Vat).SetValue(s.vat);
        f(d, Gross).SetValue(s.gross);
        if (analysis) f(d, Group).SetValue(TextPart(f(d, Doc).AsString(), 1, 2));
    });
}

void InstallLineCalcFields(ClientDataSet& ds, bool analysis) {
    for (const char* n : {"CNETTO", "CVAT", "CBRUTTO", "CKWOTA", "CalcCena"}) ds.AddCalcField(n, DataType::Float);
    if (analysis) {
        ds.AddCalcField("McRej", DataType::String, 2);
        ds.AddCalcField("GrDow", DataType::String, 2);
    }
    enum { Qty, Price, Rate, Net, Vat, Gross, Amount, CalcPrice, Doc, Month, Group };
    const FieldPlaces f(ds, {"ILOSC", "CENA", "STVAT", "CNETTO", "CVAT", "CBRUTTO", "CKWOTA", "CalcCena", "DOWOD",
                             "McRej", "GrDow"});
    AddCalc(ds, [analysis, f](ClientDataSet& d) {
        const LineValues v = ComputeLineValues(f.Num(d, Qty), f.Num(d, Price), f.Num(d, Rate), Mag().PricesGross != 0);
        f(d, Net).SetValue(v.net);
        f(d, Vat).SetValue(v.vat);
        f(d, Gross).SetValue(v.gross);
        f(d, Amount).SetValue(v.amount);
        f(d, CalcPrice).SetValue(f(d, Price).Value());
        if (analysis) {
            const std::string dowod = f(d, Doc).AsString();
            f(d, Month).SetValue(TextPart(dowod, 4, 5));
            f(d, Group).SetValue(TextPart(dowod, 1, 2));
        }
    });
}

void InstallGoodsCalcFields(ClientDataSet& ds) {
    for (const char* n : {"ROZNICA", "STANCALC", "Mincenar", "Maxcenar"}) ds.AddCalcField(n, DataType::Float);
    AddCalc(ds, [](ClientDataSet& d) {
        const GoodsStock g = ComputeGoodsStock(Num(d, "STANP"), Num(d, "STANR"));
        d.FieldByName("ROZNICA").SetValue(g.difference);
        d.FieldByName("STANCALC").SetValue(g.onHand);
        d.FieldByName("Mincenar").SetValue(MarkedUpPrice(Num(d, "Mincena"), Mag().CostPercent));
        d.FieldByName("Maxcenar").SetValue(MarkedUpPrice(Num(d, "Maxcena"), Mag().CostPercent));
    });
}

// --- The data module ---------------------------------------------------------------

TdmMain::TdmMain() {
    auto define = [](ClientDataSet& ds, const char* file) { ds.DefineFrom(WarehouseLayout(file)); };
    define(cdsKPRnagT, files::Headers);
    InstallHeaderCalcFields(cdsKPRnagT);
    define(cdsNotyM, files::Lines);
    InstallLineCalcFields(cdsNotyM);
    define(cdsKontaM, files::Goods);
    InstallGoodsCalcFields(cdsKontaM);
    define(cdsKlienciT, files::Contractors);
    define(cdsFakt_kontrahT, files::InvoiceLinks);
    define(cdsNotyRejAnaliza, files::Headers);
    InstallHeaderCalcFields(cdsNotyRejAnaliza, true);
    define(cdsNotyAnaliza, files::Lines);
    InstallLineCalcFields(cdsNotyAnaliza, true);
}

std::vector<TdmMain::YearDataSet> TdmMain::YearDataSets() {
    return {{&cdsKPRnagT, &KPRnagT, files::Headers},
            {&cdsNotyM, &NotyM, files::Lines},
            {&cdsKontaM, &KontaM, files::Goods},
            {&cdsKlienciT, &KlienciT, files::Contractors},
            {&cdsFakt_kontrahT, &Fakt_kontrahT, files::InvoiceLinks}};
}

void TdmMain::CloseYearData() {
    cdsNotyM.SetMasterSource(nullptr, "");
    for (const YearDataSet& y : YearDataSets()) {
        y.ds->Close();
        y.table->Close();
    }
    NumerT.Close();
    cdsNotyRejAnaliza.Close();
    cdsNotyAnaliza.Close();
    cdsKodyUST.Close();
}

std::string TdmMain::ZapisanaSkorka() {
    return qz::ui::ReadStoredSkin(qz::ui::WarehouseSkinSetting).value_or(std::string());
}

void TdmMain::UstawSkorke(const std::string& name) {
    std::string chosen = name.empty() ? ZapisanaSkorka() : name;
    if (chosen.empty()) chosen = qz::ui::WarehouseSkinSetting.defaultName;
    qz::ui::ApplySkin(chosen);
}

namespace {
std::unique_ptr<TdmMain>& Slot() {
    static std::unique_ptr<TdmMain> dm;
    return dm;
}
}  // namespace

TdmMain& AppDataModule() {
    if (!Slot()) Slot() = std::make_unique<TdmMain>();
    return *Slot();
}

void ResetAppDataModule() { Slot().reset(); }

}  // namespace qz::warehouse
