#pragma once
// A prepared and opened warehouse year (WZOR, 2019) for the document commands,
// the layers, the catalogue and the settings, with helpers that write headers
// and lines the way the document form leaves them.
#include <algorithm>
#include <functional>
#include <initializer_list>
#include <string>

#include "MagFixture.h"
#include "platform/db/Table.h"
#include "platform/report/Report.h"
#include "support/ScriptedUi.h"
#include "warehouse/MagDataModule.h"
#include "warehouse/GoodsAnalytics.h"
#include "warehouse/MagTyp.h"
#include "warehouse/TOAnalitM.h"
#include "warehouse/TOFRokZbM.h"
#include "warehouse/WarehouseYear.h"

namespace qz::test {

class MagDocsFixture : public MagFixture {
protected:
    struct Quiet : qz::core::MainWindowPort {};

    // Prepares the year and opens it in `month` with the numbering given.
    void OpenYear(int month = 3, const std::string& numbering = "1", int year = 2019,
                  qz::core::MainWindowPort* window = nullptr) {
        UseWarehouse("WZOR", year, month);
        auto& c = qz::warehouse::Mag();
        c.OperatorCode = "00";
        qz::warehouse::Hooks().installSystemData();
        {
            ScriptedMessages quiet;
            qz::warehouse::TOFRokZbM prep;
            ASSERT_TRUE(prep.Report().Succeeded());
        }
        {
            qz::db::Table p;
            p.Open(Year("WZOR", year).string(), "Param.db");
            ASSERT_TRUE(p.FindKey({qz::db::Value(std::to_string(year))}));
            p.Edit();
            p.SetField("NrRejMc", qz::db::Value(numbering));
            p.Post();
        }
        Quiet w;
        ScriptedMessages messages;
        ASSERT_TRUE(qz::warehouse::OpenWarehouseYearData(window ? *window : w));
    }

    qz::warehouse::TdmMain& Dm() { return qz::warehouse::AppDataModule(); }

    // The year's closing as the goods analysis runs it (report 150 over every
    // goods, December of `year`), its preview put aside; `expect` scripts the
    // messages it says.
    void CloseTheYearsGoods(int year, const std::function<void(ScriptedMessages&)>& expect) {
        auto& c = qz::warehouse::Mag();
        c.ReportCode = 150;
        c.YearClosingMode = true;
        c.CurrentMonth = 12;
        c.AccountFrom.clear();
        c.AccountTo = qz::warehouse::AllGoodsTo;
        c.DateFrom = std::to_string(year) + "-12-01";
        c.DateTo = std::to_string(year) + "-12-31";
        c.LastDayOfMonth = "31";
        qz::report::Report::SetPreviewHook([](const qz::report::Document&, QWidget*) {});
        {
            ScriptedMessages m;
            expect(m);
            qz::warehouse::TOAnalitM form;
            form.OKBtnClick();
        }
        qz::report::Report::SetPreviewHook({});
    }

    // A header of the open year as the document form saves it (applied).
    void AddHeader(const std::string& dowod, const std::string& date, int nrlp, int nrlpdata, int booked = 1,
                   const std::string& text = "", const std::string& contractor = "") {
        auto& h = Dm().cdsKPRnagT;
        h.SetFiltered(false);
        h.Append();
        h.FieldByName("NRLP").SetAsInteger(nrlp);
        h.FieldByName("DOWOD").SetAsString(dowod);
        h.FieldByName("DATAD").SetAsString(date);
        h.FieldByName("NRLPDATA").SetAsInteger(nrlpdata);
        h.FieldByName("KSIEGN").SetAsInteger(booked);
        h.FieldByName("TEKST").SetAsString(text);
        h.FieldByName("DSYMBOLKL").SetAsString(contractor);
        h.FieldByName("TRANSR").SetAsInteger(0);
        h.Post();
        EXPECT_EQ(h.ApplyUpdates().errorCount, 0) << "header " << dowod << " written";
    }
    // The next free header number NRLP of the open year (the table keys the headers by it).
    int NextNrlp() {
        auto all = Dm().cdsKPRnagT.CloneCursor();
        all->SetFiltered(false);
        int highest = 0;
        for (all->First(); !all->Eof(); all->Next())
            highest = std::max(highest, static_cast<int>(all->FieldByName("NRLP").AsInteger()));
        return highest + 1;
    }
    // A line of a document written straight to Notym.db.
    void AddLine(int id, const std::string& dowod, const std::string& symbol, double qty, double price,
                 const std::string& date) {
        qz::db::Table t;
        t.Open(Year("WZOR", qz::warehouse::Mag().CurrentYear).string(), "Notym.db");
        t.Append();
        t.SetField("IDNOTY", qz::db::Value(id));
        t.SetField("DOWOD", qz::db::Value(dowod));
        t.SetField("LP", qz::db::Value(1));
        t.SetField("SYMBTOW", qz::db::Value(symbol));
        t.SetField("ILOSC", qz::db::Value(qty));
        t.SetField("CENA", qz::db::Value(price));
        t.SetField("DATA", qz::db::Value(date));
        t.Post();
    }
    // Documents of the open year, each with `lines` lines of 2 × ABCDE at 10.00 and
    // 23 %, saved and the year opened again in `window` (as the list reads them).
    struct SavedDocument {
        const char* dowod;
        const char* date;
        int lines;
    };
    void SaveDocumentsWithLines(std::initializer_list<SavedDocument> documents, qz::core::MainWindowPort& window) {
        auto& h = Dm().cdsKPRnagT;
        auto& l = Dm().cdsNotyM;
        int id = 0;
        for (const SavedDocument& d : documents) {
            AddHeader(d.dowod, d.date, id + 1, id + 1);
            ASSERT_TRUE(h.Locate("DOWOD", {qz::db::Value(d.dowod)}));
            for (int lp = 1; lp <= d.lines; ++lp) {
                l.Append();
                l.FieldByName("IDNOTY").SetAsInteger(++id + 100);
                l.FieldByName("LP").SetAsInteger(lp);
                l.FieldByName("SYMBTOW").SetAsString("ABCDE");
                l.FieldByName("ILOSC").SetAsFloat(2);
                l.FieldByName("CENA").SetAsFloat(10);
                l.FieldByName("STVAT").SetAsFloat(23);
                l.Post();
            }
        }
        ScriptedMessages messages;
        messages.ExpectContaining(qz::ui::MessageKind::WarningOk, "Lataks_m.db");  // the fixture keeps no year list
        qz::warehouse::SaveWarehouseYearData();
        ASSERT_TRUE(qz::warehouse::OpenWarehouseYearData(window));
    }
};

}  // namespace qz::test
