// The Delete key on one document of a sale / internal purchase pair whose
// control row is missing: after the deletion the partner is looked up by
// contractor and invoice and judged by its group and its gross amount.
#include <gtest/gtest.h>

#include "core/DocumentList.h"
#include "core/EditDocument.h"
#include "core/Launcher.h"
#include "core/SharedProcedures.h"
#include "core/Tables.h"
#include "doclist_support.h"
#include "platform/db/Table.h"
#include "support/ScriptedUi.h"

using namespace qz::core;
using qz::db::Value;
using qz::ui::MessageKind;

namespace {

// Deletes one document of a pair and checks what becomes of the other. Each case files the
// possible partner under number 6 and the document to delete under 9, both for KLIENT and FV/7,
// scripts the expected messages and runs the delete command. The partner found leads to one of the
// three captions below, and a plain notice appears when there is none. The stored posting state
// then tells the outcome: -1 for a row that is gone, 0 for unposted, 1 for still posted.
const char* const Matched = "UWAGA - powiązany dokument - sprawdź";
const char* const WrongAmounts = "UWAGA ! - błędne kwoty Brutto";
const char* const WrongGroup = "UWAGA ! - błędna grupa dowodu";

class PairWithoutControlRow : public qz::test::DocListYear {
protected:
    void SetUp() override {
        // The base fixture goes first here and last in TearDown, so the year is ready for as long
        // as the beep handler is set.
        DocListYear::SetUp();
        // Zeroed here and not just at the declaration, because Restart runs SetUp again on the
        // same object and each case expects its own count.
        beeps = 0;
        SetErrorBeepHandler([this] { ++beeps; });
        Ctx().DocumentCount = Ctx().NextDocumentLp = 9;
    }
    void TearDown() override {
        // The handler captures this fixture and must be gone before it is destroyed.
        SetErrorBeepHandler({});
        DocListYear::TearDown();
    }
    // A document of invoice FV/7 of KLIENT; `type` is its sales type; the sale's
    // gross amount goes into DSPOZOSN/DSPOZOSV, a purchase's into D1NETTO22/D1VAT22.
    void AddDoc(int lp, const std::string& dowod, const std::string& type, double net, double vat, int posted) {
        Add({{lp, dowod, "2019-03-06", lp, posted, posted ? "+" : "-", 0, "", "KLIENT", "FV/7"}});
        // The fields below are written into the register's current row, so the new document has to
        // be focused before Edit.
        Focus(dowod);
        Reg().Edit();
        Reg().FieldByName("DSTRANSPOZ").SetAsString(type);
        // The first digit of the symbol decides: 14-03-00006-TEU is a sale, 20-03-00009-WNT a
        // purchase.
        const bool sale = dowod.substr(0, 1) == "1";
        Reg().FieldByName(sale ? "DSPOZOSN" : "D1NETTO22").SetAsFloat(net);
        Reg().FieldByName(sale ? "DSPOZOSV" : "D1VAT22").SetAsFloat(vat);
        Reg().Post();
        ApplyRegister(Reg());
    }
    // The next case starts on an empty register.
    void Restart() {
        // The year folder outlives TearDown, so the last case's documents are emptied from it
        // before SetUp prepares the next one. Ending on SetUp also keeps the pairing with the
        // TearDown the test framework runs at the end.
        TearDown();
        qz::db::Table t;
        t.Open(year.year, files::Register);
        t.EmptyTable();
        t.Close();
        SetUp();
    }
    void DeleteKey(const std::string& dowod) {
        // The command is given no symbol; it acts on the focused document.
        Focus(dowod);
        DeleteKeyCommand(AppDataModule(), Ctx(), host);
    }
    std::int64_t Posted(const std::string& dowod) { return StoredKsiegn(dowod); }
    DocumentCommandHost host;
    int beeps = 0;
};

TEST_F(PairWithoutControlRow, InternalDocumentDeletedThenTheSaleJudged) {
    // Agreeing to the matched sale unposts it, from 1 to 0; declining leaves it posted and beeps
    // once. A gross of 1229.99 against 1230.00 is already a wrong amount, and a sale of group 11
    // is refused although its amounts agree. In those two cases there is only a notice and the
    // sale stays posted.
    struct Case {
        const char* partner;  // empty: no partner in the register
        double net, vat;
        const char* caption;
        MessageKind kind;
        bool answer;
        std::int64_t partnerPostedAfter;
        int beeps;
    } cases[] = {
        {"", 0, 0, "Uwaga !", MessageKind::WarningOk, true, -1, 0},
        {"14-03-00006-TEU", 1000, 230, Matched, MessageKind::StopYesNo, true, 0, 0},
        {"14-03-00006-TEU", 1000, 230, Matched, MessageKind::StopYesNo, false, 1, 1},
        {"10-03-00006-ZAV", 1000, 229.99, WrongAmounts, MessageKind::WarningOk, true, 1, 0},
        {"11-03-00006-KOR", 1000, 230, WrongGroup, MessageKind::WarningOk, true, 1, 0},
    };
    for (const auto& cs : cases) {
        SCOPED_TRACE(std::string(cs.partner) + " " + cs.caption);
        Restart();
        // The partner is filed as posted, so that unposting it shows as a change from 1 to 0.
        if (*cs.partner) AddDoc(6, cs.partner, "WNT", cs.net, cs.vat, 1);
        AddDoc(9, "20-03-00009-WNT", "", 1000, 230, 1);
        qz::test::ScriptedMessages m;
        // Three messages in this order: the missing control row, the delete command's own
        // confirmation, then the verdict on the partner.
        m.ExpectContaining(MessageKind::StopYesNo, "usuwanego dokumentu wewnętrznego :  20-03-00009-WNT", true);
        m.ExpectContaining(MessageKind::WarningYesNo, "Symbol: < 20-03-00009-WNT >", true);
        m.Expect(cs.kind, cs.caption, {}, cs.answer);
        DeleteKey("20-03-00009-WNT");
        EXPECT_EQ(Posted("20-03-00009-WNT"), -1) << "internal document deleted";
        if (*cs.partner) {
            EXPECT_EQ(Posted(cs.partner), cs.partnerPostedAfter);
        }
        EXPECT_EQ(beeps, cs.beeps);
    }
}

TEST_F(PairWithoutControlRow, MatchingSaleIsShownWithBothGrossAmounts) {
    // Here the internal document is not posted, yet the posted sale is still found and unposted.
    // Both gross amounts are 1000 + 234.50, shown as "1 234,50" with a blank between thousands and
    // a decimal comma.
    AddDoc(6, "14-03-00006-TEU", "WNT", 1000, 234.5, 1);
    AddDoc(9, "20-03-00009-WNT", "", 1000, 234.5, 0);
    qz::test::ScriptedMessages m;
    m.Expect(MessageKind::StopYesNo, "Uwaga ! - brak zapisów kontrolnych", {}, true);
    m.ExpectContaining(MessageKind::WarningYesNo, "Czy chcesz usunąć dowód ?", true);
    m.Expect(MessageKind::StopYesNo, Matched,
             "Dokument odszukany :  14-03-00006-TEU  z dnia:  2019-03-06\rFaktura :  FV/7    dla kontrahenta :  KLIENT\r"
             "Brutto =        1 234,50\r\rDokument usunięty :  20-03-00009-WNT\rFaktura :  FV/7    dla kontrahenta :  "
             "KLIENT\rBrutto =        1 234,50\r\rZgodność faktur dla kontrahenta oraz kwoty Brutto\rwskazują, że JEST to powiązany "
             "dokument.\r\rPo sprawdzeniu, dokument należy usunąć samemu.\r\rCzy odksięgować dokument ?\r\r<TAK> - "
             "Odksięguj 14-03-00006-TEU        <NIE> - Anuluj",
             true);
    DeleteKey("20-03-00009-WNT");
    EXPECT_EQ(Posted("14-03-00006-TEU"), 0);
}

TEST_F(PairWithoutControlRow, SaleDeletedThenTheInternalDocumentJudged) {
    // The deleted sale has a gross of 800 + 200 = 1000. A purchase of group 23 with the same sum
    // matches, one of 800 + 199 = 999 differs in amount, and group 25 is refused even with equal
    // amounts.
    struct Case {
        const char* partner;
        double net, vat;
        const char* caption;
        const char* fragment;
        MessageKind kind;
        std::int64_t partnerPostedAfter;
    } cases[] = {
        {"", 0, 0, "Uwaga !", "z symbolem faktury:  FV/7\rjaki był w usuniętym dokumencie :  14-03-00009-TEU",
         MessageKind::WarningOk, -1},
        {"23-03-00006-WNT", 800, 200, Matched, "Jeśli tak to usuń dokument < 23-03-00006-WNT >",
         MessageKind::StopYesNo, 0},
        {"20-03-00006-WNT", 800, 199, WrongAmounts, "Sprawdź czy istnieje inny dokument wewnętrzny\ro kwocie Brutto =        1 000,00",
         MessageKind::WarningOk, 1},
        {"25-03-00006-WNT", 800, 200, WrongGroup, "Sprawdź czy istnieje inny dokument wewnętrzny gr.20 lub 23",
         MessageKind::WarningOk, 1},
    };
    for (const auto& cs : cases) {
        SCOPED_TRACE(std::string(cs.partner) + " " + cs.caption);
        Restart();
        if (*cs.partner) AddDoc(6, cs.partner, "", cs.net, cs.vat, 1);
        AddDoc(9, "14-03-00009-TEU", "WNT", 800, 200, 1);
        qz::test::ScriptedMessages m;
        // Only the control-row question: the delete command does not ask again.
        m.ExpectContaining(MessageKind::StopYesNo, "usuwanego dokumentu sprzedaży :  14-03-00009-TEU", true);
        // The verdict is matched by a fragment of its text here, so its caption is checked apart,
        // on the last message shown.
        m.ExpectContaining(cs.kind, cs.fragment, true);
        DeleteKey("14-03-00009-TEU");
        EXPECT_EQ(Posted("14-03-00009-TEU"), -1);
        // Without a partner there is no symbol to look up, so the -1 in that case is not compared.
        if (*cs.partner) {
            EXPECT_EQ(Posted(cs.partner), cs.partnerPostedAfter);
        }
        EXPECT_EQ(m.Shown().back().caption, cs.caption);
    }
}

}  // namespace
