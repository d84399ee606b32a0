// Account masks: the typing aid of the account fields, the segments' leading
// zeros, the composed symbol, the mask groups of the year, and the new-account
// dialog driven offscreen.
#include <gtest/gtest.h>

#include <QLabel>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include "DocumentYear.h"
#include "core/Tables.h"
#include "core/WorkingContext.h"
#include "documents/AccountMasks.h"
#include "documents/TONewKontoH.h"
#include "platform/db/Table.h"
#include "platform/ui/InputRules.h"
#include "support/QtApp.h"
#include "support/Roads.h"

using namespace qz::documents;
using qz::db::Value;

namespace {

// The field's text after each typed character, as the key-up handler leaves it.
std::string TypeInto(const std::string& keys, const MaskGroups& groups) {
    std::string text;
    // The mask number is carried from one keystroke to the next, since FormatAccountMaskInput
    // takes it by reference and may change it.
    int kept = 0;
    for (char k : keys) text = FormatAccountMaskInput(text + k, groups, kept);
    return text;
}

TEST(AccountMasks, TypingAidInsertsTheSeparatorsOfTheClassMask) {
    MaskGroups g;
    g.Set(1, 0);
    g.Set(2, 1);
    g.Set(3, 2);
    struct Case {
        std::string keys, shown;
    };
    // The first digit picks the class and so the mask. A separator appears only with the character
    // after it: "100" stays as it is, "1001" becomes "100-1". Under mask 1 "2010512" is cut
    // 3-2-rest, under mask 2 "3000101AB" is cut 3-2-2-rest. A dash typed by hand is not doubled.
    const std::vector<Case> cases = {
        {"1001", "100-1"},          {"100", "100"},           {"100-01", "100-01"},
        {"2010512", "201-05-12"},   {"3000101", "300-01-01"}, {"3000101AB", "300-01-01-AB"},
        {"1000101", "100-0101"},    {"5001", "5001"},  // class 5 has no group: nothing inserted
        {"A0012", "A0012"},
    };
    for (const auto& c : cases) EXPECT_EQ(TypeInto(c.keys, g), c.shown) << c.keys;
    // Starts from a mask left by an earlier account, to show that the call resets it and does not
    // format class 5 by the old mask 2.
    int kept = 2;
    EXPECT_EQ(FormatAccountMaskInput("5001234", g, kept), "5001234");
    EXPECT_EQ(kept, 0);  // a class without group counts as mask 0
}

TEST(AccountMasks, SegmentsGetLeadingZerosAndComposeBySymbolMask) {
    // The digit may stand on either side of the blank, an empty segment becomes "00", and a letter
    // does not survive: "A7" gives "07".
    const std::vector<std::pair<std::string, std::string>> pads = {
        {"5 ", "05"}, {" 5", "05"}, {"  ", "00"}, {"12", "12"}, {"5", "05"}, {"", "00"}, {"A7", "07"}};
    for (const auto& [in, out] : pads) EXPECT_EQ(PadSegmentTwoDigits(in), out) << "[" << in << "]";

    // Mask 0 joins only the synthetic and analytic parts. The dash before the analytic part stays
    // even when that part is empty, as in "201-05-".
    EXPECT_EQ(ComposeAccountSymbol(0, "100", "", "", "KASA"), "100-KASA");
    EXPECT_EQ(ComposeAccountSymbol(1, "201", "05", "", ""), "201-05-");
    // Composing does not pad: a one-character segment gives "00", not "05". The segment has to go
    // through PadSegmentTwoDigits first, or its digit is lost.
    EXPECT_EQ(ComposeAccountSymbol(1, "201", "5", "", "A1"), "201-00-A1");
    EXPECT_EQ(ComposeAccountSymbol(2, "202", "", "", "X"), "202-00-00-X");
    EXPECT_EQ(ComposeAccountSymbol(2, "202", "01", "02", ""), "202-01-02-");

    // Polish letters lose their diacritics, lower case becomes upper, the slash and the blank are
    // dropped, and the dash stays.
    EXPECT_EQ(CleanAccountSymbol("201-łódź/1 a"), "201-LODZ1A");
    EXPECT_TRUE(StartsWithThreeDigits("123"));
    EXPECT_FALSE(StartsWithThreeDigits("12"));
    EXPECT_FALSE(StartsWithThreeDigits("1 3-4"));
    // Each segment with its dash takes three characters from the analytic part, so the whole
    // symbol stays within 20: 3+1+16, 3+1+2+1+13 and 3+1+2+1+2+1+10.
    EXPECT_EQ(AnalyticLength(0), 16);
    EXPECT_EQ(AnalyticLength(1), 13);
    EXPECT_EQ(AnalyticLength(2), 10);
}

// A year whose classes 2 and 3 are under masks 1 and 2, the others under 0
// (class 9 has no group at all).
void WriteMaskGroups(qz::test::DocumentYear& y) {
    qz::db::Table t;
    t.Open(y.year, qz::core::files::MaskGroups);
    // Stops at 8 on purpose: class 9 without a row lets the tests tell "no group" from "mask 0".
    for (int cls = 0; cls <= 8; ++cls) {
        t.Append();
        t.SetField("Grkont", Value(std::int64_t(cls)));
        t.SetField("NrMaski", Value(std::int64_t(cls == 2 ? 1 : cls == 3 ? 2 : 0)));
        t.Post();
    }
}

TEST(AccountMasks, MaskGroupsAreReadFromTheYearFolder) {
    qz::test::DocumentYear y;
    WriteMaskGroups(y);
    const MaskGroups g = MaskGroups::Load(y.year);
    EXPECT_EQ(g.Of(2), 1);
    EXPECT_EQ(g.Of(3), 2);
    EXPECT_EQ(g.Of(4), 0);
    // A class without a row gives nullopt, while class 4, stored with mask 0, gives 0. A missing
    // folder also loads as no groups instead of failing.
    EXPECT_EQ(g.Of(9), std::nullopt);
    EXPECT_EQ(MaskGroups::Load(y.root.Str() + "/missing").Of(2), std::nullopt);
}

// Opens the dialog through the shared context. Start text and caller are set before construction,
// and the result comes back in the same DialogText, so a test must read it before opening another
// Dialog.
struct Dialog {
    explicit Dialog(const std::string& start, int listCaller = 0) {
        qz::core::Ctx().DialogText = start;
        qz::core::Ctx().ListCaller = listCaller;
        dlg = std::make_unique<TONewKontoH>();
        // Qt reports a child as visible only when its parents are shown, so the isVisible checks
        // need this.
        dlg->show();
    }
    std::unique_ptr<TONewKontoH> dlg;
};

TEST(NewAccountDialog, SegmentUnderMaskOneGetsItsZeroAndTheSymbolEndsWithADash) {
    qz::test::EnsureApplication();
    qz::test::DocumentYear y;
    WriteMaskGroups(y);
    Dialog d("201");
    TONewKontoH& f = *d.dlg;
    EXPECT_EQ(f.EdtSynt->text(), "201");
    EXPECT_TRUE(f.EdtSeg1->isVisible());
    EXPECT_FALSE(f.EdtSeg2->isVisible());
    EXPECT_TRUE(f.EdtSeg1->text().isEmpty());
    EXPECT_TRUE(f.EdtAnal->text().isEmpty());
    EXPECT_EQ(f.EdtAnal->maxLength(), 13);
    EXPECT_EQ(f.LabMaska->text(), "999-99-XXXXXXXXXXXXX");
    f.EdtSeg1->setText("5");
    // setText moves no focus, so the exit handler is called by hand; it turns "5" into "05" before
    // the symbol is composed.
    f.EdtSeg1Exit();
    EXPECT_EQ(f.EdtSeg1->text(), "05");
    f.accept();
    EXPECT_TRUE(qz::core::Ctx().DialogConfirmed);
    EXPECT_EQ(qz::core::Ctx().DialogText, "201-05-");
}

TEST(NewAccountDialog, MaskZeroStartsFromTheExistingSymbolAndMaskTwoFillsEmptySegments) {
    qz::test::EnsureApplication();
    qz::test::DocumentYear y;
    WriteMaskGroups(y);
    {
        Dialog d("400-KASA01");
        EXPECT_EQ(d.dlg->EdtAnal->text(), "KASA01");
        EXPECT_FALSE(d.dlg->EdtSeg1->isVisible());
        d.dlg->accept();
        EXPECT_EQ(qz::core::Ctx().DialogText, "400-KASA01");
    }
    {
        Dialog d("300");
        EXPECT_TRUE(d.dlg->EdtSeg2->isVisible());
        // Both segments are left empty, and accepting fills them with "00" in the symbol and in
        // the field itself.
        d.dlg->EdtAnal->setText("X1");
        d.dlg->accept();
        EXPECT_EQ(qz::core::Ctx().DialogText, "300-00-00-X1");
        EXPECT_EQ(d.dlg->EdtSeg1->text(), "00");
    }
}

TEST(NewAccountDialog, ChangingTheSyntheticPartRelaysTheFields) {
    qz::test::EnsureApplication();
    qz::test::DocumentYear y;
    WriteMaskGroups(y);
    Dialog d("201");
    TONewKontoH& f = *d.dlg;
    f.EdtSynt->setText("400");
    f.EdtSyntExit();
    EXPECT_EQ(f.MaskNumber, 0);
    EXPECT_FALSE(f.EdtSeg1->isVisible());
    EXPECT_EQ(f.EdtAnal->maxLength(), 16);
    // Sixteen characters fill the field under mask 0. Going back to class 2 lowers the limit to
    // 13, so the text is cut after "M".
    f.EdtAnal->setText("ABCDEFGHIJKLMNOP");
    f.EdtSynt->setText("201");
    f.EdtSyntExit();
    EXPECT_EQ(f.MaskNumber, 1);
    EXPECT_EQ(f.EdtAnal->text(), "ABCDEFGHIJKLM");
    f.EdtSynt->setText("2A");  // not three digits: nothing changes
    f.EdtSyntExit();
    EXPECT_EQ(f.MaskNumber, 1);
}

TEST(NewAccountDialog, StartTextWithoutDigitOpensEmptyAndCancelHandsNothing) {
    qz::test::EnsureApplication();
    qz::test::DocumentYear y;
    WriteMaskGroups(y);
    for (const std::string start : {"", "A12"}) {
        Dialog d(start);
        EXPECT_TRUE(d.dlg->EdtSynt->text().isEmpty());
        EXPECT_EQ(d.dlg->MaskNumber, 0);
        d.dlg->reject();
        EXPECT_FALSE(qz::core::Ctx().DialogConfirmed);
        // DialogText still holds the start text after a cancel, so a caller has to look at
        // DialogConfirmed to tell the two endings apart.
        EXPECT_EQ(qz::core::Ctx().DialogText, start);
    }
}

TEST(NewAccountDialog, FromTheContractorRegisterTheSyntheticPartIsFixed) {
    qz::test::EnsureApplication();
    qz::test::DocumentYear y;
    WriteMaskGroups(y);
    // Caller 2 stands for the contractor register here; it locks the synthetic field, while the
    // analytic part can still be filled in.
    Dialog d("200", 2);
    EXPECT_FALSE(d.dlg->EdtSynt->isEnabled());
    d.dlg->EdtAnal->setText("KLIENT7");
    d.dlg->accept();
    EXPECT_EQ(qz::core::Ctx().DialogText, "200-00-KLIENT7");  // class 2 is under mask 1
}

}  // namespace

// "&Anuluj" stores nothing: a synthetic part that is not three digits does not
// hold it, by Alt+A nor by a click; the dialog closes unconfirmed.
TEST(NewAccountDialog, CancelIsNotHeldByAnUnfinishedSyntheticPart) {
    qz::test::EnsureApplication();
    // The application-wide keyboard rules are installed so that typing, Alt+A and the click pass
    // through them, unlike the direct handler calls in the tests above.
    qz::ui::KeyboardRules::Install(*qApp);
    qz::test::DocumentYear y;
    WriteMaskGroups(y);
    for (const char* typed : {"4", "45"}) {
        for (bool click : {false, true}) {
            SCOPED_TRACE(std::string(typed) + (click ? " by a click" : " by Alt+A"));
            // Created before the dialog, so that a message said at any point from its opening to
            // its closing is caught.
            qz::test::SaidMessages m;
            Dialog d("");
            TONewKontoH& f = *d.dlg;
            f.activateWindow();
            qz::test::TypeOver(f.EdtSynt, typed);
            if (click) qz::test::ClickAsTheMouseDoes(f.BtnAnuluj);
            else qz::test::PressAltLetter(Qt::Key_A, "a");
            EXPECT_FALSE(f.isVisible());
            EXPECT_FALSE(qz::core::Ctx().DialogConfirmed);
            EXPECT_TRUE(m.said.empty());
        }
    }
}
