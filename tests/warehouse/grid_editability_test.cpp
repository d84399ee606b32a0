// Every grid of the warehouse program takes typing only where its form stores
// what is typed: none does. The document's lines, the catalogue, the lists of
// the main window and the JPK check are shown and chosen; every change goes
// through the forms' fields.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "MagDocsFixture.h"
#include "support/GridEditing.h"
#include "support/ScriptedUi.h"
#include "warehouse/MagMainCommands.h"
#include "warehouse/MagMainWindow.h"
#include "warehouse/TJPK_MAG_O.h"
#include "warehouse/TKontaM2O.h"
#include "warehouse/TODowMag.h"
#include "warehouse/WarehouseYear.h"

using namespace qz::warehouse;

namespace {

class MagGrids : public qz::test::MagDocsFixture {};

TEST_F(MagGrids, EveryGridEditsOnlyWhereItsFormStoresTheTyping) {
    qz::test::ScriptedMessages messages;
    TfrmMain window(false);
    OpenYear(3, "1", 2019, &window);
    InstallWarehouseTools(window);
    std::map<std::string, bool> found = qz::test::GridsOf(window, "TfrmMain");
    {
        TKontaM2O catalogue;
        found.merge(qz::test::GridsOf(catalogue, "TKontaM2O"));
    }
    {
        AddHeader("20-03-00001-ZKP", "2019-03-10", NextNrlp(), 1, 0);
        auto& c = qz::warehouse::Mag();
        c.CurrentDocumentNumber = "20-03-00001-ZKP";
        c.DocumentGroupCode = 20;
        c.DocumentDate = c.DocumentVatDate = "2019-03-10";
        c.EditMode = true;
        c.NewDocument = false;
        // The header without lines: the form says so and adds an empty line.
        messages.Expect(qz::ui::MessageKind::WarningOk, "Uwaga błąd !");
        TODowMag document;
        found.merge(qz::test::GridsOf(document, "TODowMag"));
    }
    {
        messages.Expect(qz::ui::MessageKind::WarningOk, "Uwaga !", "Nie znaleziono zbioru Par_dll.XML");
        TJPK_MAG_O jpk;
        found.merge(qz::test::GridsOf(jpk, "TJPK_MAG_O"));
    }
    const std::map<std::string, bool> expected = {
        {"TJPK_MAG_O/gvRejMAG", false},
        {"TKontaM2O/QTableView#0", false},
        {"TODowMag/DBGridCeny", false},
        {"TODowMag/DBGridSlowka", false},
        {"TODowMag/GridNoty", false},
        {"TODowMag/cxGrid3", false},
        {"TODowMag/gvKonta", false},
        {"TODowMag/gvKontrahenci", false},
        {"TfrmMain/cxGridDBTableView1", false},
        {"TfrmMain/cxGridDBTableView2", false},
        {"TfrmMain/gvDetail", false},
        {"TfrmMain/gvDetailGroupBox", false},
        {"TfrmMain/gvGridMasterGroupBox", false},
    };
    qz::test::ExpectGridList(found, expected);
}

}  // namespace
