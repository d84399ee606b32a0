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
std::string Text(ClientDataSet& ds, const char* field) { return ds.FieldByName(field).AsString(); }

void AddCalc(ClientDataSet& ds, std::function<void(ClientDataSet&)> calc) {
    auto previous = ds.OnCalcFields;
    ds.OnCalcFields = [previous, calc](ClientDataSet& d) {
        if (previous) previous(d);
        calc(d);
    };
}

}  // namespace

void InstallHeaderCalcFields(ClientDataSet& ds, bool analysis) {
    ds.AddCalcField("MCREJ", DataType::String, 2);
    ds.AddCalcField("SUMNETTO", DataType::Float);
    ds.AddCalcField("SUMVAT", DataType::Float);
    ds.AddCalcField("SUMBRUTTO", DataType::Float);
    if (analysis) ds.AddCalcField("GrDow", DataType::String, 2);
    AddCalc(ds, [analysis](ClientDataSet& d) {
        const HeaderSums s = ComputeHeaderSums(Num(d, "D1NETTO22"), Num(d, "D1NETTO07"), Num(d, "D1NETTO05"),
                                               Num(d, "D1NETTO03"), Num(d, "D1NETTO00"), Num(d, "D1NETTOZW"),
                                               Num(d, "D1VAT22"), Num(d, "D1VAT07"), Num(d, "D1VAT05"), Num(d, "D1VAT03"));
        d.FieldByName("MCREJ").SetValue(TextPart(Text(d, "DATAD"), 6, 7));
        d.FieldByName("SUMNETTO").SetValue(s.net);
        d.FieldByName("SUMVAT").SetValue(s.vat);
        d.FieldByName("SUMBRUTTO").SetValue(s.gross);
        if (analysis) d.FieldByName("GrDow").SetValue(TextPart(Text(d, "DOWOD"), 1, 2));
    });
}

void InstallLineCalcFields(ClientDataSet& ds, bool analysis) {
    for (const char* f : {"CNETTO", "CVAT", "CBRUTTO", "CKWOTA", "CalcCena"}) ds.AddCalcField(f, DataType::Float);
    if (analysis) {
        ds.AddCalcField("McRej", DataType::String, 2);
        ds.AddCalcField("GrDow", DataType::String, 2);
    }
    AddCalc(ds, [analysis](ClientDataSet& d) {
        const LineValues v = ComputeLineValues(Num(d, "ILOSC"), Num(d, "CENA"), Num(d, "STVAT"), Mag().PricesGross != 0);
        d.FieldByName("CNETTO").SetValue(v.net);
        d.FieldByName("CVAT").SetValue(v.vat);
        d.FieldByName("CBRUTTO").SetValue(v.gross);
        d.FieldByName("CKWOTA").SetValue(v.amount);
        d.FieldByName("CalcCena").SetValue(d.FieldByName("CENA").Value());
        if (analysis) {
            const std::string dowod = Text(d, "DOWOD");
            d.FieldByName("McRej").SetValue(TextPart(dowod, 4, 5));
            d.FieldByName("GrDow").SetValue(TextPart(dowod, 1, 2));
        }
    });
}

void InstallGoodsCalcFields(ClientDataSet& ds) {
    for (const char* f : {"ROZNICA", "STANCALC", "Mincenar", "Maxcenar"}) ds.AddCalcField(f, DataType::Float);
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
