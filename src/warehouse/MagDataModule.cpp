/*
 * Turns stored quantities, prices and rates into the calculated columns of the year's datasets and
 * holds those datasets together with their tables. The arithmetic sits in plain functions without
 * dataset access; the Install functions register handlers that read a row's stored fields, call
 * that arithmetic and write the results back. The constructor passes these installers along with
 * each dataset's file, so the fields are defined before any year is opened. The price mode and
 * cost percent come from the shared working context, not from the row. CloseYearData releases what
 * the year held, down to the stock layers.
 */
#include "warehouse/MagDataModule.h"

#include "core/CalcFields.h"
#include "core/DataModule.h"
#include "core/ProcessObject.h"
#include "core/SharedProcedures.h"
#include "core/YearPrepFrame.h"
#include "platform/ui/Skins.h"
#include "warehouse/MagTyp.h"
#include "warehouse/StockLayers.h"
#include "warehouse/WarehouseTables.h"

namespace qz::warehouse {

using qz::core::AddCalc;
using qz::core::FieldNum;
using qz::core::FieldText;
using qz::core::RoundAmount;
using qz::data::ClientDataSet;
using qz::data::DataType;
using qz::db::Value;

// --- Rules ---------------------------------------------------------------------

LineValues ComputeLineValues(double quantity, double price, double vatRate, bool pricesGross) {
    // At rate 23, quantity 3 at 12.30 gives amount 36.90. As a gross price that is net 36.90 /
    // 1.23 = 30.00 and VAT 6.90; as a net price it is VAT 8.49 (from 8.487) and gross 45.39.
    LineValues v;
    v.amount = RoundAmount(-2, quantity * price);
    if (pricesGross) {
        v.gross = v.amount;
        v.net = RoundAmount(-2, v.gross / (vatRate / 100 + 1));
        // The VAT is what remains after the net, not a product rounded on its own, so the two
        // parts add back to the gross.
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
    // The 00 and Zw columns count towards the net but have no VAT column. Nothing is rounded here.
    HeaderSums s;
    s.net = netto22 + netto07 + netto05 + netto03 + netto00 + nettoZw;
    s.vat = vat22 + vat07 + vat05 + vat03;
    s.gross = s.net + s.vat;
    return s;
}

GoodsStock ComputeGoodsStock(double received, double issued) {
    GoodsStock g;
    // Issuing more than was received leaves a negative difference, while the stock on hand becomes
    // 0: 3 received and 5 issued give -2 and 0. The smallest rounded step, 0.0001, still passes
    // the 0.00009 limit even if its binary value lies slightly below.
    g.difference = RoundAmount(-4, received - issued);
    g.onHand = g.difference > 0.00009 ? g.difference : 0;
    return g;
}

double MarkedUpPrice(double price, double costPercent) { return RoundAmount(-2, price * (costPercent / 100 + 1)); }

std::string TextPart(std::string_view text, std::size_t from, std::size_t to) {
    // `to` must not lie below `from`: the width to - from + 1 is unsigned and would wrap.
    std::string part = qz::core::Chars(std::string(text), from, to);
    std::size_t have = 0;
    // UTF-8 continuation bytes (10xxxxxx) are skipped, so a Polish letter of two bytes counts as
    // one character and the padding comes out right.
    for (unsigned char ch : part)
        if ((ch & 0xC0) != 0x80) ++have;
    while (have < to - from + 1) {
        part += ' ';
        ++have;
    }
    return part;
}

// --- Dataset handlers ------------------------------------------------------------

void InstallHeaderCalcFields(ClientDataSet& ds, bool analysis) {
    qz::core::InstallRegisterSumFields(ds, 2, analysis, [](ClientDataSet& d, bool withGroup) {
        const qz::core::RegisterAmounts a = qz::core::RegisterAmountsOf(d);
        const HeaderSums s = ComputeHeaderSums(a.netto22, a.netto07, a.netto05, a.netto03, a.netto00, a.nettoZw,
                                               a.vat22, a.vat07, a.vat05, a.vat03);
        // The month is taken from the date here, whereas the line handler takes it from the
        // document number.
        qz::core::RegisterRowSums r{TextPart(FieldText(d, "DATAD"), 6, 7), {s.net, s.vat, s.gross}, {}};
        if (withGroup) r.group = TextPart(a.dowod, 1, 2);
        return r;
    });
}

void InstallLineCalcFields(ClientDataSet& ds, bool analysis) {
    for (const char* f : {"CNETTO", "CVAT", "CBRUTTO", "CKWOTA", "CalcCena"}) ds.AddCalcField(f, DataType::Float);
    if (analysis) {
        ds.AddCalcField("McRej", DataType::String, 2);
        ds.AddCalcField("GrDow", DataType::String, 2);
    }
    // The enumerators index the name list below, so both must keep the same order. McRej and GrDow
    // are listed even when they were not added; the handler touches them under `analysis` alone.
    enum { Qty, Price, Rate, Net, Vat, Gross, Amount, CalcPrice, Doc, Month, Group };
    const qz::core::FieldPlaces f(ds, {"ILOSC", "CENA", "STVAT", "CNETTO", "CVAT", "CBRUTTO", "CKWOTA", "CalcCena",
                                       "DOWOD", "McRej", "GrDow"});
    AddCalc(ds, [analysis, f](ClientDataSet& d) {
        const LineValues v = ComputeLineValues(f.Num(d, Qty), f.Num(d, Price), f.Num(d, Rate), Mag().PricesGross != 0);
        f(d, Net).SetValue(v.net);
        f(d, Vat).SetValue(v.vat);
        f(d, Gross).SetValue(v.gross);
        f(d, Amount).SetValue(v.amount);
        f(d, CalcPrice).SetValue(f(d, Price).Value());
        if (analysis) {
            const std::string dowod = f(d, Doc).AsString();
            // A number such as "AB/03/7" gives month "03" and group "AB".
            f(d, Month).SetValue(TextPart(dowod, 4, 5));
            f(d, Group).SetValue(TextPart(dowod, 1, 2));
        }
    });
}

void InstallGoodsCalcFields(ClientDataSet& ds) {
    for (const char* f : {"ROZNICA", "STANCALC", "Mincenar", "Maxcenar"}) ds.AddCalcField(f, DataType::Float);
    AddCalc(ds, [](ClientDataSet& d) {
        // STANP is the quantity received and STANR the quantity issued; swapping them would turn
        // the sign of the stock.
        const GoodsStock g = ComputeGoodsStock(FieldNum(d, "STANP"), FieldNum(d, "STANR"));
        d.FieldByName("ROZNICA").SetValue(g.difference);
        d.FieldByName("STANCALC").SetValue(g.onHand);
        d.FieldByName("Mincenar").SetValue(MarkedUpPrice(FieldNum(d, "Mincena"), Mag().CostPercent));
        d.FieldByName("Maxcenar").SetValue(MarkedUpPrice(FieldNum(d, "Maxcena"), Mag().CostPercent));
    });
}

// --- The data module ---------------------------------------------------------------

TdmMain::TdmMain() {
    qz::core::InstallWaitingChangesNotice();
    qz::core::DefineDataSets(
        &WarehouseLayout,
        {{cdsKPRnagT, files::Headers, [](ClientDataSet& d) { InstallHeaderCalcFields(d); }},
         {cdsNotyM, files::Lines, [](ClientDataSet& d) { InstallLineCalcFields(d); }},
         {cdsKontaM, files::Goods, &InstallGoodsCalcFields},
         {cdsKlienciT, files::Contractors},
         {cdsFakt_kontrahT, files::InvoiceLinks},
         {cdsNotyRejAnaliza, files::Headers, [](ClientDataSet& d) { InstallHeaderCalcFields(d, true); }},
         {cdsNotyAnaliza, files::Lines, [](ClientDataSet& d) { InstallLineCalcFields(d, true); }}});
}

std::vector<TdmMain::YearDataSet> TdmMain::YearDataSets() {
    // The two analysis datasets are left out because they have no table behind them; they share
    // the header and line layouts but are filled from files.
    return {{&cdsKPRnagT, &KPRnagT, files::Headers},
            {&cdsNotyM, &NotyM, files::Lines},
            {&cdsKontaM, &KontaM, files::Goods},
            {&cdsKlienciT, &KlienciT, files::Contractors},
            {&cdsFakt_kontrahT, &Fakt_kontrahT, files::InvoiceLinks}};
}

void TdmMain::CloseYearData() {
    // The lines are cut loose from their master first, so that nothing closes while they still
    // follow another dataset.
    cdsNotyM.SetMasterSource(nullptr, "");
    for (const YearDataSet& y : YearDataSets()) {
        y.ds->Close();
        y.table->Close();
    }
    // These are not in the list above, so each needs its own Close.
    NumerT.Close();
    cdsNotyRejAnaliza.Close();
    cdsNotyAnaliza.Close();
    cdsKodyUST.Close();
    // The layers were built from the year's lines as they were read: a year read
    // again (after a reindex that rewrote them, even of a year that failed to
    // open and so was not saved) builds them again.
    CloseStockLayers();
}

std::string TdmMain::ZapisanaSkorka() {
    return qz::ui::ReadStoredSkin(qz::ui::WarehouseSkinSetting).value_or(std::string());
}

void TdmMain::UstawSkorke(const std::string& name) { qz::ui::ApplyStoredSkin(qz::ui::WarehouseSkinSetting, name); }

TdmMain& AppDataModule() { return qz::core::ProcessObject<TdmMain>::Get(); }

// References obtained from AppDataModule() earlier must not be used after this.
void ResetAppDataModule() { qz::core::ProcessObject<TdmMain>::Reset(); }

}  // namespace qz::warehouse
