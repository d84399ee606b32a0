#pragma once
// The contractor register opened from a document form to choose a contractor,
// in either program: KOWAL found (by a search or without one), edited by keys,
// saved by a click on "&Zapisz", and handed back to the document by "&Wczytaj",
// Enter or Esc. Whatever the search and whether the edit still matches it, the
// register stands on KOWAL after the save and hands KOWAL back.
#include <QAbstractItemView>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <functional>
#include <string>
#include <vector>

#include "platform/data/ClientDataSet.h"
#include "platform/ui/UiTestSupport.h"
#include "shared/ContractorRegister.h"
#include "support/Roads.h"
#include "support/RowMarks.h"
#include "support/ScriptedUi.h"

namespace qz::test {

struct ContractorSaveRoad {
    const char* name;
    const char* search;                         // typed in the register's search ("": none)
    QLineEdit* qz::shared::TFirmyORAH::*field;  // the edit typed over
    const char* typed;
    const char* sameNipAs;  // the firm of the town that has the typed NIP ("": none)
    const char* handBack;   // "Wczytaj", "Enter" or "Esc"
};

// Over the contractors of SeedContractorSaveRoads: with no search (the control),
// a search that still shows KOWAL after the edit, and searches by NIP and by
// short name that no longer do.
inline std::vector<ContractorSaveRoad> ContractorSaveRoads() {
    using R = qz::shared::TFirmyORAH;
    return {
        {"no search", "", &R::edtNip, "9990001111", "", "Wczytaj"},
        {"a search that still shows it", "KOW", &R::edtNip, "9990001111", "", "Enter"},
        {"a NIP search it no longer matches", "5260", &R::edtNip, "9990001111", "", "Esc"},
        {"a short-name search it no longer matches", "MURA", &R::edtNazwaSkr, "TYNKARZ", "", "Wczytaj"},
        {"a NIP search, the new NIP another firm's of the town", "5260", &R::edtNip, "7770001111", "NOWAK", "Enter"},
    };
}

// BARAN, KOWAL (NIP 5260001111, short name MURARZ) and NOWAK (NIP 7770001111),
// all of RADOM, written (again) into the working copy and its table.
inline void SeedContractorSaveRoads(qz::data::ClientDataSet& k) {
    struct Firm {
        const char *symbol, *nip, *shortName, *name;
    };
    for (const Firm& f : {Firm{"BARAN", "1110001111", "BARAN", "BARAN SP J"},
                          Firm{"KOWAL", "5260001111", "MURARZ", "JAN KOWAL"},
                          Firm{"NOWAK", "7770001111", "NOWAK", "NOWAK SA"}}) {
        if (!k.Locate("SYMBOLKL", {qz::db::Value(f.symbol)})) {
            k.Append();
            k.FieldByName("SYMBOLKL").SetAsString(f.symbol);
        } else {
            k.Edit();
        }
        k.FieldByName("NIP").SetAsString(f.nip);
        k.FieldByName("NAZWASKR").SetAsString(f.shortName);
        k.FieldByName("NAZWA1").SetAsString(f.name);
        k.FieldByName("MIASTO").SetAsString("RADOM");
        k.FieldByName("PRZELNAZ1").SetAsString("TEL 600 100 200");
        k.Post();
    }
    k.ApplyUpdates();
}

// A click on the list's row of `symbol`.
inline void ClickContractorRow(qz::shared::TFirmyORAH& f, const char* symbol) {
    const auto* model = f.cxGrid->model();
    for (int r = 0; r < model->rowCount(); ++r)
        if (model->index(r, 0).data().toString() == symbol) {
            ClickCellAsTheMouseDoes(f.cxGrid, model->index(r, 0));
            return;
        }
    ADD_FAILURE() << symbol << " is not listed";
}

// "&Edytuj" by its letter from the list: the button shows pressed a moment
// before it clicks, and the edit opens.
inline void EditByItsLetter(qz::shared::TFirmyORAH& f) {
    PressAltLetter(Qt::Key_E, "e");
    QElapsedTimer shown;
    shown.start();
    while (!f.Editing() && shown.elapsed() < 2000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(f.Editing());
}

// Takes `road` in the register shown from the document form; `beforeSave` types
// what the program's own fields get. Returns the register's result.
inline int TakeContractorSaveRoad(qz::shared::TFirmyORAH& f, const ContractorSaveRoad& road,
                                  ScriptedMessages& messages, const std::function<void()>& beforeSave = {}) {
    ShowActive(f);
    if (*road.search) {
        f.edtSzukaj->setFocus();
        Settle();
        Type(QString::fromUtf8(road.search));
        Press(Qt::Key_Return);  // into the list
    } else {
        ClickContractorRow(f, "KOWAL");
    }
    EXPECT_EQ(f.FocusedSymbol(), "KOWAL");
    EditByItsLetter(f);
    TypeOver(f.*road.field, QString::fromUtf8(road.typed));
    if (beforeSave) beforeSave();
    if (*road.sameNipAs)
        messages.ExpectContaining(qz::ui::MessageKind::WarningOk,
                                  std::string("Podany symbol NIP już istnieje dla firmy o symbolu < ") + road.sameNipAs);
    ClickAsTheMouseDoes(f.ZapiszBtn);
    EXPECT_FALSE(f.Editing());
    // The register stands on the contractor saved and marks it.
    EXPECT_EQ(f.FocusedSymbol(), "KOWAL");
    EXPECT_EQ(MarkFault(f.cxGrid), "");
    EXPECT_EQ(f.cxGrid->currentIndex().siblingAtColumn(0).data().toString().toStdString(), "KOWAL");
    const std::string way = road.handBack;
    if (way == "Wczytaj") ClickAsTheMouseDoes(f.WczytajBtn);
    else Press(way == "Enter" ? Qt::Key_Return : Qt::Key_Escape);
    f.hide();
    return f.result();
}

}  // namespace qz::test
