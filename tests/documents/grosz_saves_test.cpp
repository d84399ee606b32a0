// No road of the document form's save stores a fraction of a grosz: an amount of
// the VAT panel, the note's amount or an entry's amount holding more than two
// decimals is refused by every command that saves (Alt+R and a click on
// "&Rozrachunki", Alt+Z, a click on "&Zapisz" and Enter on it, the window's
// close) with the word its field says, the form open on the field with the text
// kept; Escape closes nothing and stores nothing. The keys go through the
// program's key rules, the clicks as the window system delivers them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include "DocumentYear.h"
#include "core/Launcher.h"
#include "core/WorkingContext.h"
#include "documents/Entries.h"
#include "documents/TODowRRH.h"
#include "platform/data/DataSetModel.h"
#include "platform/db/Table.h"
#include "platform/os/Text.h"
#include "platform/ui/InputRules.h"
#include "support/EntryRoads.h"
#include "support/QtApp.h"
#include "support/Roads.h"

using namespace qz::documents;
using qz::db::Value;
using qz::test::DocumentYear;

namespace {

// Lets Qt finish what a key or a click started: a button reached by its letter
// from outside a field shows its press for a moment and clicks then.
void Settle(const QPushButton* pressed = nullptr) {
    QElapsedTimer t;
    t.start();
    do QApplication::processEvents(QEventLoop::AllEvents, 20);
    while (pressed && pressed->isDown() && t.elapsed() < 2000);
    QApplication::processEvents();
}

class CountingLauncher : public qz::core::Launcher {
public:
    int settlements = 0;
    bool OpenSettlements() override {
        ++settlements;
        return true;
    }
};

enum class Road { AltR, ClickRozrachunki, AltZ, ClickZapisz, EnterOnZapisz, Close, Escape };

const char* RoadName(Road r) {
    switch (r) {
        case Road::AltR: return "Alt+R";
        case Road::ClickRozrachunki: return "a click on Rozrachunki";
        case Road::AltZ: return "Alt+Z";
        case Road::ClickZapisz: return "a click on Zapisz";
        case Road::EnterOnZapisz: return "Enter on Zapisz";
        case Road::Close: return "the window's close";
        case Road::Escape: return "Escape";
    }
    return "?";
}

void Take(TODowRRH& form, Road road) {
    switch (road) {
        case Road::AltR:
            qz::test::PressAltLetter(Qt::Key_R, "r");
            Settle(form.RozrachBtn);
            return;
        case Road::ClickRozrachunki: qz::test::ClickAsTheMouseDoes(form.RozrachBtn); break;
        case Road::AltZ:
            qz::test::PressAltLetter(Qt::Key_Z, "z");
            Settle(form.ZapisDow);
            return;
        case Road::ClickZapisz: qz::test::ClickAsTheMouseDoes(form.ZapisDow); break;
        case Road::EnterOnZapisz: {
            // The keyboard moved on to the button (the field it leaves judges its
            // text), and Enter pressed there at once, while it stands there.
            form.ZapisDow->setFocus(Qt::TabFocusReason);
            if (QApplication::focusWidget() != form.ZapisDow) break;
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(form.ZapisDow, &enter);
            break;
        }
        case Road::Close: form.close(); break;
        case Road::Escape: {
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(QApplication::focusWidget(), &esc);
            break;
        }
    }
    Settle();
}

// A purchase (group 20: 402/201-07 100,00 and 223/201-07 23,00) or a sales note
// (group 70: 200-01/760 50,00), new, with contractor and invoice, open in the
// form with the keyboard in it.
struct OpenForm {
    DocumentYear y;
    std::string dowod;
    qz::test::SaidMessages said;
    CountingLauncher launcher;
    std::unique_ptr<TODowRRH> form;

    explicit OpenForm(int group) {
        const bool note = group == 70;
        dowod = note ? "70-05-00001" : "20-05-00001";
        for (const char* a : {"402", "223", "201-07", "200-01", "760"}) y.AddAccount(a, 0, 0);
        y.AddContractor("KL1");
        y.AddParameters({{"STVAT22", 23.0}, {"STVAT07", 8.0}, {"STVAT05", 5.0}, {"STVAT03", 0.0}});
        y.AddDocument(1, dowod, "2019-05-15");
        if (note) y.AddEntries({{1, dowod, "200-01", "760", 50.0}}, "2019-05-15");
        else y.AddEntries({{1, dowod, "402", "201-07", 100.0}, {2, dowod, "223", "201-07", 23.0}}, "2019-05-15");
        if (!note) y.SetRegisterType(dowod, "2");
        auto& c = qz::core::Ctx();
        c.CurrentDocumentNumber = dowod;
        c.DocumentGroupCode = group;
        c.DocumentDate = c.DocumentVatDate = "2019-05-15";
        c.DocumentPaymentDate = "2019-05-29";
        c.EditMode = true;
        c.NewDocument = true;
        c.LastEntryId = c.EntryLineCounter = note ? 1 : 2;
        c.CostSettlementAccount = "000";
        c.CompanyVatPayer = "0";
        c.VatDeductionRatio = 100;
        c.ReceivablesAccount = "200";
        c.PayablesAccount = "201";
        c.CurrentContractorSymbol = "";
        auto& dm = y.Open(dowod);
        qz::core::SetLauncher(&launcher);
        form = std::make_unique<TODowRRH>(dm);
        form->show();
        QApplication::setActiveWindow(form.get());
        QApplication::processEvents();
        form->edtSymbKl->setText("KL1");
        form->cxDBDFAKTZ->setText("FV 5");
        form->cxGridNoty->setFocus();
        QApplication::processEvents();
        said.said.clear();
    }
    ~OpenForm() {
        form.reset();
        qz::core::SetLauncher(nullptr);
    }
};

// How the text comes to be in the field when the save is started.
enum class Held {
    TypedAndLeft,  // typed, left by Tab (refused there), the keyboard back in it
    NeverLeft,     // a text no exit has judged yet, the keyboard in the entries grid
    OpenCell,      // typed in the grid's open cell editor, the keyboard still in it
};

}  // namespace

TEST(GroszSaves, NoRoadOfTheSaveStoresAFractionOfAGrosz) {
    qz::test::EnsureApplication();
    qz::ui::KeyboardRules::Install(*qApp);
    struct Field {
        const char* name;
        int group;
        std::function<QLineEdit*(TODowRRH&)> editor;  // nullptr: the entries grid's amount cell
        const char* typed;
        std::string word;  // the refusal, "caption / text"
        std::vector<Held> held;
        const char* corrected;
        std::function<double(const OpenForm&)> stored;  // the amount as the corrected save stores it
    };
    const auto header = [](const char* field) {
        return [field](const OpenForm& o) { return o.y.StoredHeaderField(o.dowod, field).AsDouble(); };
    };
    const auto vatWord = [](double x) {
        const Message m = TwoDecimalsWarning(x);
        return m.caption + " / " + m.text;
    };
    const auto entryWord = [](double x) {
        const Message m = EntryAmountWarning(x);
        return m.caption + " / " + m.text;
    };
    const auto firstEntry = [](const OpenForm& o) {
        qz::db::Table n;
        n.Open(o.y.year, "Notyqz.db");
        return n.Locate("IDNOTY", {Value(std::int64_t(1))}) ? n.FieldByName("KWOTA").AsDouble() : -1.0;
    };
    const std::vector<Field> fields = {
        {"the basic rate's net", 20, [](TODowRRH& f) { return f.cxDBNetto22; }, "556,025", vatWord(556.025),
         {Held::TypedAndLeft, Held::NeverLeft}, "556,03", header("D1NETTO22")},
        {"a reduced rate's VAT", 20, [](TODowRRH& f) { return f.VatEdits[1]; }, "0,005", vatWord(0.005),
         {Held::NeverLeft}, "0,01", header("D1VAT07")},
        {"the note's amount", 70, [](TODowRRH& f) { return f.cxDBNetto00Zw2; }, "0,005", vatWord(0.005),
         {Held::TypedAndLeft, Held::NeverLeft}, "50", header("D1NETTOZW")},
        {"the entry's amount", 20, [](TODowRRH& f) { return f.cxEKWOTA; }, "12,345", entryWord(12.345),
         {Held::TypedAndLeft}, "12,35", firstEntry},
        {"the entry's amount cell", 20, nullptr, "12,345", entryWord(12.345), {Held::OpenCell}, nullptr, firstEntry},
    };
    const Road roads[] = {Road::AltR,          Road::ClickRozrachunki, Road::AltZ,  Road::ClickZapisz,
                          Road::EnterOnZapisz, Road::Close,            Road::Escape};
    for (const Field& field : fields) {
        for (Held held : field.held) {
            for (Road road : roads) {
                SCOPED_TRACE(std::string(field.name) +
                             (held == Held::TypedAndLeft ? ", typed and left"
                              : held == Held::NeverLeft  ? ", never left"
                                                         : ", in the open cell") +
                             ", by " + RoadName(road));
                OpenForm o(field.group);
                TODowRRH& f = *o.form;
                QLineEdit* editor = field.editor ? field.editor(f) : nullptr;
                switch (held) {
                    case Held::TypedAndLeft:
                        if (editor == f.cxEKWOTA) f.cxGridNoty->setCurrentIndex(f.EntriesModel()->index(0, 1));
                        qz::test::TypeOver(editor, QString::fromUtf8(field.typed));
                        qz::test::PressTab();
                        Settle();
                        ASSERT_EQ(o.said.said, std::vector<std::string>{field.word}) << "the field's own refusal";
                        ASSERT_EQ(QApplication::focusWidget(), editor);
                        o.said.said.clear();
                        break;
                    case Held::NeverLeft: editor->setText(QString::fromUtf8(field.typed)); break;
                    case Held::OpenCell: {
                        const QModelIndex cell = f.EntriesModel()->index(0, 3);
                        f.cxGridNoty->setCurrentIndex(cell);
                        f.cxGridNoty->edit(cell);
                        QApplication::processEvents();
                        ASSERT_TRUE(f.cxGridNoty->isAncestorOf(QApplication::focusWidget()));
                        qz::test::TypeOver(QApplication::focusWidget(), QString::fromUtf8(field.typed));
                        break;
                    }
                }
                const std::string before = o.y.StoredTables();

                Take(f, road);
                EXPECT_TRUE(f.isVisible()) << "the form stays open";
                EXPECT_EQ(o.y.StoredTables(), before) << "nothing is stored";
                EXPECT_EQ(o.launcher.settlements, 0);
                if (road == Road::Escape) {
                    EXPECT_EQ(o.said.said, std::vector<std::string>{}) << "Escape judges nothing";
                } else {
                    EXPECT_EQ(o.said.said, std::vector<std::string>{field.word}) << "refused once, in the field's words";
                }
                // The cell's refused text goes with its editor, the entry keeping its amount.
                if (!editor || !f.isVisible()) continue;
                EXPECT_EQ(editor->text().toStdString(), field.typed) << "the text is kept to be corrected";
                if (road != Road::Escape) {
                    EXPECT_EQ(QApplication::focusWidget(), editor) << "the keyboard is back in the field";
                }

                // Corrected, the document is saved with the corrected amount.
                qz::test::TypeOver(editor, QString::fromUtf8(field.corrected));
                Take(f, Road::AltZ);
                EXPECT_FALSE(f.isVisible());
                EXPECT_DOUBLE_EQ(field.stored(o), qz::os::ParseAmount(field.corrected).value_or(-1));
            }
        }
    }
}
