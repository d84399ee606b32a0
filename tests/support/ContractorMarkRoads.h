#pragma once
// The contractor register opened from a document form to choose a contractor,
// in either program, over BARAN, KOWAL (short name MURARZ), KOWALSKI and NOWAK:
// NOWAK is marked first; then a search that finds nothing is removed, KOWAL is
// edited and another row (or its own) clicked, or the edit is saved; and the
// marked contractor is handed back or deleted. Whatever the road, the grid marks
// the contractor the register stands on, and no other is handed back or deleted.
// A search that finds nothing and is kept leaves no row marked: "Wczytaj", Enter
// and "Kasuj" then act on nothing and say so, and the register, closed by Esc,
// hands back no contractor.
#include <QAbstractItemView>
#include <QLineEdit>
#include <QPushButton>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/data/ClientDataSet.h"
#include "platform/db/Table.h"
#include "platform/ui/UiTestSupport.h"
#include "shared/ContractorRegister.h"
#include "support/ContractorSaveRoads.h"
#include "support/Roads.h"
#include "support/RowMarks.h"
#include "support/ScriptedUi.h"

namespace qz::test {

struct ContractorMarkRoad {
    const char* name;
    const char* search;  // typed in the search box ("": none)
    // How a search that found nothing goes: "Enter" in the box, or "click" (Esc
    // gives the keyboard to the list, then a click back into the box); "kept": Esc
    // gives the keyboard to the list and the search stays, showing no row; "": the
    // search's Enter takes the keyboard into its rows. Before it, "away" or "box":
    // the keyboard goes from the box to another program and back, or to a box over
    // the register.
    const char* removal;
    bool edit;           // KOWAL edited, its short name typed over with "TYNKARZ"
    const char* click;   // the row clicked while it is edited ("": none)
    // "Wczytaj", "Enter" or "Esc" hand the contractor back ("Enter" and "Esc"
    // pressed in the box first take the keyboard into the list); "Kasuj" deletes
    // it (answered "Tak") before Esc; "Zapisz" saves the edit before "Wczytaj".
    const char* end;
    const char* marked;  // the contractor the grid marks before the end ("": none)
};

inline constexpr const char* NoContractorShown =
    "Nie wybrano kontrahenta.\r\rLista nie pokazuje żadnego kontrahenta - zmień lub usuń filtr.";

inline std::vector<ContractorMarkRoad> ContractorMarkRoads() {
    return {
        {"nothing found, removed by Enter, then Esc", "ZZQ", "Enter", false, "", "Esc", "NOWAK"},
        {"nothing found, removed by Enter, then Wczytaj", "ZZQ", "Enter", false, "", "Wczytaj", "NOWAK"},
        {"nothing found, removed by Enter, then Enter in the list", "ZZQ", "Enter", false, "", "Enter", "NOWAK"},
        {"nothing found, removed by Enter, then Kasuj", "ZZQ", "Enter", false, "", "Kasuj", "NOWAK"},
        {"nothing found, removed by a click back into the box", "ZZQ", "click", false, "", "Wczytaj", "NOWAK"},
        {"nothing found and kept, then Wczytaj", "ZZQ", "kept", false, "", "Wczytaj", ""},
        {"nothing found and kept, then Enter in the list", "ZZQ", "kept", false, "", "Enter", ""},
        {"nothing found and kept, then Kasuj", "ZZQ", "kept", false, "", "Kasuj", ""},
        {"control: nothing found and kept, then Esc", "ZZQ", "kept", false, "", "Esc", ""},
        {"nothing found, the keyboard to another program and back, kept, then Wczytaj", "ZZQ", "away kept", false, "",
         "Wczytaj", ""},
        {"nothing found, a box over the register, kept, then Enter in the list", "ZZQ", "box kept", false, "", "Enter",
         ""},
        {"a click on KOWALSKI while KOWAL is edited under a search", "KOW", "", true, "KOWALSKI", "Wczytaj",
         "KOWALSKI"},
        {"an edit that leaves the search, ended on its own row, then Wczytaj", "MURA", "", true, "KOWAL", "Wczytaj",
         "KOWAL"},
        {"an edit that leaves the search, ended on its own row, then Esc", "MURA", "", true, "KOWAL", "Esc", "KOWAL"},
        {"control: a search that finds KOWAL, then Enter", "KOW", "", false, "", "Enter", "KOWAL"},

        // A symbol typed exactly is that contractor, though a contractor named so is listed first.
        {"a symbol typed exactly, then Enter", "NOWAK", "", false, "", "Enter", "NOWAK"},
        {"a symbol typed exactly in lower case, then Wczytaj", "nowak", "", false, "", "Wczytaj", "NOWAK"},
        {"control: a click on KOWALSKI while KOWAL is edited, no search", "", "", true, "KOWALSKI", "Wczytaj",
         "KOWALSKI"},
        {"control: an edit that leaves the search, saved", "MURA", "", true, "", "Zapisz", "KOWAL"},
    };
}

// The contractors of SeedContractorSaveRoads, KOWALSKI (also found by "KOW") and
// one whose symbol is its NIP and whose name holds NOWAK (listed before NOWAK).
inline void SeedContractorMarkRoads(qz::data::ClientDataSet& k) {
    SeedContractorSaveRoads(k);
    // A contractor of the fields given, unless the table holds its symbol.
    auto seed = [&k](std::initializer_list<std::pair<const char*, const char*>> fields) {
        if (k.Locate("SYMBOLKL", {qz::db::Value(fields.begin()->second)})) return;
        k.Append();
        for (const auto& [field, value] : fields) k.FieldByName(field).SetAsString(value);
        k.Post();
        k.ApplyUpdates();
    };
    seed({{"SYMBOLKL", "9990003333"}, {"NIP", "9990003333"}, {"NAZWASKR", "NOWAK HURT"},
          {"NAZWA1", "NOWAK HURT SP. Z O.O."}, {"MIASTO", "RADOM"}});
    seed({{"SYMBOLKL", "KOWALSKI"}, {"NIP", "8880001111"}, {"NAZWASKR", "KOWALSKI"}, {"NAZWA1", "ADAM KOWALSKI"},
          {"MIASTO", "RADOM"}, {"PRZELNAZ1", "TEL 600 100 300"}});
}

// The symbol of the grid's current row ("" when it has none).
inline std::string GridCurrentSymbol(const qz::shared::TFirmyORAH& f) {
    const QModelIndex at = f.cxGrid->currentIndex();
    return at.isValid() ? at.siblingAtColumn(0).data().toString().toStdString() : std::string();
}

// Takes `road` in the register shown from the document form; `whileEdited` types
// what the program's own fields get. Returns the register's result; `handedBack`
// gets the contractor the grid marked when the register closed.
inline int TakeContractorMarkRoad(qz::shared::TFirmyORAH& f, const ContractorMarkRoad& road,
                                  ScriptedMessages& messages, std::string& handedBack,
                                  const std::function<void()>& whileEdited = {}) {
    ShowActive(f);
    ClickContractorRow(f, "NOWAK");
    EXPECT_EQ(f.FocusedSymbol(), "NOWAK");
    if (*road.search) {
        ClickAsTheMouseDoes(f.edtSzukaj);
        Type(QString::fromUtf8(road.search));
        std::string removal;
        for (const QString& step : QString(road.removal).split(' ', Qt::SkipEmptyParts)) {
            if (step == "away") ToAnotherProgramAndBack(f);
            else if (step == "box") BoxOverTheWindow(f);
            else removal = step.toStdString();
        }
        if (removal == "click" || removal == "kept") {
            Press(Qt::Key_Escape);  // the keyboard to the list; the search stays
            if (removal == "click") ClickAsTheMouseDoes(f.edtSzukaj);
        } else {
            Press(Qt::Key_Return);  // removes a search that found nothing, else into the list
        }
    } else if (road.edit) {
        ClickContractorRow(f, "KOWAL");
    }
    if (road.edit) {
        EXPECT_EQ(f.FocusedSymbol(), "KOWAL");
        EditByItsLetter(f);
        TypeOver(f.edtNazwaSkr, "TYNKARZ");
        if (whileEdited) whileEdited();
        if (*road.click) ClickContractorRow(f, road.click);
    }
    const std::string end = road.end;
    if (!*road.marked) {
        // No row shown: the command acts on nothing and says so, the register stays.
        EXPECT_EQ(f.NavigatorInfo->text().toStdString(), "< Brak danych >");
        EXPECT_EQ(QApplication::focusWidget(), f.cxGrid);
        if (end != "Esc") {
            messages.Expect(qz::ui::MessageKind::WarningOk, "UWAGA !", NoContractorShown);
            if (end == "Wczytaj") ClickAsTheMouseDoes(f.WczytajBtn);
            else if (end == "Enter") Press(Qt::Key_Return);
            else if (end == "Kasuj") ClickAsTheMouseDoes(f.KasujBtn);
            EXPECT_EQ(messages.Pending(), 0u);
            EXPECT_TRUE(f.isVisible());
            EXPECT_EQ(f.NavigatorInfo->text().toStdString(), "< Brak danych >");
        }
        handedBack = GridCurrentSymbol(f);
        EXPECT_EQ(handedBack, "");
        Press(Qt::Key_Escape);
        EXPECT_FALSE(f.isVisible());
        f.hide();
        return f.result();
    }
    if (end == "Zapisz") ClickAsTheMouseDoes(f.ZapiszBtn);
    if (end == "Kasuj") {
        messages.Expect(qz::ui::MessageKind::InformationYesNo, "Uwaga !",
                        "Kasowanie pozycji w zbiorze klientów.\rCzy kasować rekord ?", true);
        EXPECT_EQ(f.FocusedSymbol(), road.marked);
        EXPECT_EQ(GridCurrentSymbol(f), road.marked);
        ClickAsTheMouseDoes(f.KasujBtn);
    }
    // The grid marks the contractor the register stands on, and only it.
    EXPECT_EQ(MarkFault(f.cxGrid), "");
    EXPECT_EQ(GridCurrentSymbol(f), f.FocusedSymbol());
    if (end != "Kasuj") {
        EXPECT_EQ(f.FocusedSymbol(), road.marked);
    }
    handedBack = GridCurrentSymbol(f);
    if (end == "Wczytaj" || end == "Zapisz") {
        ClickAsTheMouseDoes(f.WczytajBtn);
    } else {
        const Qt::Key key = end == "Enter" ? Qt::Key_Return : Qt::Key_Escape;
        if (QApplication::focusWidget() == f.edtSzukaj) Press(key);  // into the list
        EXPECT_EQ(GridCurrentSymbol(f), handedBack);
        Press(key);
    }
    EXPECT_FALSE(f.isVisible());
    f.hide();
    return f.result();
}

// What the document got after `road`: its header's contractor and its field are
// the contractor the register marked at the end, the one the road marked unless
// it was deleted (none when no row was shown); the contractor table in `folder`
// lacks only a deleted one.
inline void CheckContractorMarkRoad(const ContractorMarkRoad& road, const std::string& handedBack,
                                    const std::string& header, const std::string& field, const std::string& folder,
                                    const char* table) {
    EXPECT_EQ(header, handedBack);
    EXPECT_EQ(field, handedBack);
    const bool deleted = std::string(road.end) == "Kasuj" && *road.marked;
    if (!deleted) {
        EXPECT_EQ(handedBack, road.marked);
    }
    qz::db::Table k;
    k.Open(folder, table);
    for (const char* symbol : {"BARAN", "KOWAL", "KOWALSKI", "NOWAK"})
        EXPECT_EQ(k.FindKey({qz::db::Value(symbol)}), !deleted || symbol != std::string(road.marked)) << symbol;
}

}  // namespace qz::test
