// Every grid of the bookkeeping program takes typing only where its form stores
// what is typed; every other grid shows and chooses. The list below names each
// grid the forms hold, as they open over a first-start company year.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include <QWidget>

#include "FormCatalogue.h"
#include "support/GridEditing.h"

namespace {

// Collects an editable flag for the grids of each visited form and holds the result against a
// fixed table. The visitor hands over a live form and its name, GridsOf turns the pair into
// entries keyed "form/grid", and these gather in one map that the closing check compares with the
// expected one. A grid without an object name of its own appears under its class and an index, as
// in "TOPit5H/GridView#1", so adding or reordering such grids in a form shifts the keys. A new
// grid, a renamed one or a changed edit setting needs its row here changed too.
TEST(GridEditability, EveryGridEditsOnlyWhereItsFormStoresTheTyping) {
    // Filled through the reference captured by the visitor below, so it must be declared before
    // the visit and read after it. The map sorts by key, which makes the order in which the forms
    // are visited irrelevant to the comparison.
    std::map<std::string, bool> found;
    // merge moves in only the entries whose key is not yet present. Should two visits yield the
    // same "form/grid" key, the first flag stays and the second is dropped without a message, so a
    // form visited in several variants needs a distinct name for each, as "TBankImpO 30" and
    // "TBankImpO 40" have.
    qz::test::VisitEveryForm([&](QWidget& form, const char* name) { found.merge(qz::test::GridsOf(form, name)); });
    // Every grid of the program -> whether it takes typing. Only the entries of
    // a document do: they are stored entry by entry through the entry editors.
    const std::map<std::string, bool> expected = {
        {"TBankImpO 30/QTableView#0", false},
        {"TBankImpO 40/QTableView#0", false},
        {"TBankImpO 60/QTableView#0", false},
        {"TBankImpObrobHO/QTableView#0", false},
        {"TBankImpObrobHO/QTableView#1", false},
        {"TCompanyPanel/gvKprWlasT", false},
        {"TCompanyPanel/gvUzytkow", false},
        {"TFirmyBackstage/EntriesGrid", false},
        {"TFirmyBackstage/PivotGrid", false},
        {"TFirmyORAH edit panel/cxGrid", false},
        {"TFirmyORAH/cxGrid", false},
        {"TImpKontrahHO/cxGrid1", false},
        {"TImpKontrahHO/cxGrid2Columns", false},
        {"TImpKontrahHO/cxGrid2Lines", false},
        {"TImpObrob1020HO/QTableView#0", false},
        {"TImpObrob1020HO/QTableView#1", false},
        {"TImport1020HO/QTableView#0", false},
        {"TJPK_KR_O/GridRejJPK", false},
        {"TKontaHO/cxGrid", false},
        {"TKontaHO/cxGridSynt", false},
        {"TNowyKlonHO/cxGridMaster", false},
        {"TNowyKlonHO/gvGridDetail", false},
        {"TOBilansInneZal1/cxGrid1", false},
        {"TOBilansMaleZ5/cxGrid1", false},
        {"TOBilansMikroZal4/cxGrid1", false},
        {"TOBilansOPZal6/cxGrid1", false},
        {"TOBudzetDoch/GridView#0", false},
        {"TOBudzetWyd/GridView#0", false},
        {"TODowRRH/CBMaList", false},
        {"TODowRRH/CBWinienList", false},
        {"TODowRRH/DBGridSlowka", false},
        {"TODowRRH/cxGrid3", false},
        {"TODowRRH/cxGridNoty", true},
        {"TODowRRH/edtSymbKlList", false},
        {"TOFirmySzuk/cxGrid", false},
        {"TOPit5H/GridView#0", false},
        {"TOPit5H/GridView#1", false},
        {"TOPit5LH/GridView#0", false},
        {"TOPit5LH/GridView#1", false},
        {"TORokH/cxGrid1DBTLataksT", false},
        {"TORozrach/0 - Nierozliczone zapisy - dla wybranej transakcji wybierz nierozliczony zapis i kliknij <Rozlicz z transakcją>#0", false},
        {"TORozrach/1 - Rozliczenia wybranej transakcji#0", false},
        {"TORozrach/Lista kont rozrachunkowych#0", false},
        {"TORozrach/Transakcje: Zaznacz transakcję <Enter> przejdź do  Rozliczenie w tabeli (0) i kliknij <Rozlicz z transakcją> lub <Enter>#0", false},
        {"TOSzablH/gridPoz", false},
        {"TOSzablH/gridSzabl", false},
        {"TOUstawaH/gvDzienniki", false},
        {"TOUstawaH/gvMaskiKont", false},
        {"TOUstawaH/gvOpisy", false},
        {"TOUstawaH/gvTypyKont", false},
        {"TOUzytkH/gvUzytkow", false},
        {"TOadruzH/gvWlascT", false},
        {"TOrachwyn201c/cxGrid1", false},
        {"TOrachwyn201c/cxGrid2", false},
        {"TOrachwyn201c/cxTreeView1", false},
        {"TOrzisKdr201d/cxGrid1", false},
        {"TOrzisKdr201d/cxGrid2", false},
        {"TOrzisKdr201d/cxTreeView1", false},
        {"TOrzisMDG/cxGrid1", false},
        {"TOrzisMDG/cxGrid2", false},
        {"TOrzisMDG/cxTreeView1", false},
        {"TOrzisOND/cxGrid1", false},
        {"TOrzisOND/cxGrid2", false},
        {"TOrzisOND/cxTreeView1", false},
        {"TOrzisPdr201/cxGrid1", false},
        {"TOrzisPdr201/cxGrid2", false},
        {"TOrzisPdr201/cxTreeView1", false},
        {"TOrzisZ1P/cxGrid1", false},
        {"TOrzisZ1P/cxGrid2", false},
        {"TOrzisZ1P/cxTreeView1", false},
        {"TRozrachAktualO/Lista kont rozrachunkowych#0", false},
        {"TRozrachAktualO/Rozliczenia transakcji  WN#0", false},
        {"TRozrachAktualO/Transakcje  MA#0", false},
        {"TfrmMain/gvDetail", false},
        {"TfrmMain/gvGridDetail", false},
        {"TfrmMain/gvGridMaster", false},
        {"TfrmMain/gvGridMasterGroupBox", false},
    };
    qz::test::ExpectGridList(found, expected);
}

}  // namespace
