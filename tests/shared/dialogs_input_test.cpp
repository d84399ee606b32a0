// The one-line input dialog: the key filters of its modes and the answer
// written into the working context, through the scripted dialog port.
#include <gtest/gtest.h>

#include <string>

#include "shared/InputLineDialog.h"
#include "support/ScriptedUi.h"

namespace {

struct Context {
    bool DialogConfirmed = false;
    std::string DialogText = "x";
};

TEST(InputLineDialog, KeyFiltersByMode) {
    struct Case {
        int mode;
        const char* typed;
        const char* arrives;
    } cases[] = {
        {5, "ab-12 ż", "AB-12"},      // lower ASCII raised, "-" and digits pass, blank and Polish letter refused
        {4, "ab-12", "AB12"},         // no dash in mode 4
        {2, "żb,5", "żB.5"},          // Polish letter as typed, "," becomes "."
        {1, "ab,5", "ab.5"},
        {3, "1,5", "1.5"},
        {0, "a,ż -", "a,ż -"},
        {6, "a,ż -", "a,ż -"},
    };
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.mode);
        EXPECT_EQ(qz::ui::ApplyRule(qz::shared::InputLineRule(cs.mode), cs.typed), cs.arrives);
    }
}

TEST(InputLineDialog, AnswerInTheContext) {
    qz::test::ScriptedDialogs dialogs;
    Context c;
    dialogs.ExpectInputLine(std::string("nowak-1"));
    qz::shared::ShowInputLineDialog(c, 5, "Nowy kontrahent", "&Symbol", "", 14, 180);
    EXPECT_TRUE(c.DialogConfirmed);
    EXPECT_EQ(c.DialogText, "NOWAK-1");
    const auto& r = dialogs.InputRequests().back();
    EXPECT_EQ(r.caption, "Nowy kontrahent");
    EXPECT_EQ(r.label, "&Symbol");
    EXPECT_EQ(r.maxLength, 14);
    EXPECT_EQ(r.width, 180);

    dialogs.ExpectInputLine(std::nullopt);  // "&Anuluj     "
    qz::shared::ShowInputLineDialog(c, 2, "", "&Nazwa szablonu", "typed", 50, 272);
    EXPECT_FALSE(c.DialogConfirmed);
    EXPECT_EQ(c.DialogText, "");
    EXPECT_EQ(dialogs.InputRequests().back().caption, "Szukaj");
}

}  // namespace
