// Operator table bootstrap and conversion, password hashes, the login check
// and the password change.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "Helpers.h"
#include "companies/Operators.h"
#include "support/ScriptedUi.h"

using namespace qz::companies;
using qz::db::A;
using qz::test::DataRoot;
using qz::test::ReadTable;
using qz::test::WriteTable;
using qz::ui::MessageKind;

namespace {

// Checks the operator and password functions without any window: the hash, the preparation of the
// operator table, one login attempt and one password change. The conversion tests write a table
// that still has the clear OPRPASW field, in the layout built here, and let PrepareOperatorTable
// turn it into the hashed form. The returned rows are then judged with Find and VerifyPassword,
// and the raw file with FileBytes, since clear text could remain on disk after the field is gone.
// Expected messages are queued in a ScriptedMessages before the call that shows them.
qz::db::TableDef ClearLayout(const char* file) {
    qz::db::TableDef d;
    d.fileName = file;
    d.fields = {A("OPRSYMB", 2), A("OPRNAZWA", 35), A("OPRPASW", 10)};
    d.primaryKey = {"OPRSYMB"};
    return d;
}

// Reads in binary mode, so that a search sees the bytes as they lie on disk. A file that cannot be
// opened gives an empty string.
std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The pointer leads into ops and is good only while that vector lives. An unknown code gives
// nullptr, and the tests dereference the result directly, so they ask only for codes they expect
// to be there.
const OperatorRow* Find(const std::vector<OperatorRow>& ops, const std::string& code) {
    for (const auto& o : ops)
        if (o.code == code) return &o;
    return nullptr;
}

TEST(PasswordHash, SaltedSlowHashThatVerifiesOnlyTheSamePassword) {
    const std::string h1 = HashPassword("TAJNE1");
    const std::string h2 = HashPassword("TAJNE1");
    EXPECT_TRUE(IsPasswordHash(h1));
    EXPECT_NE(h1, h2) << "each hash has its own salt";
    EXPECT_EQ(h1.rfind("pbkdf2-sha256$", 0), 0u);
    EXPECT_TRUE(VerifyPassword("TAJNE1", h1));
    EXPECT_TRUE(VerifyPassword("TAJNE1", h2));
    // The hash itself tells small letters from capitals; taking typed text in capitals is the work
    // of the login box and the table conversion.
    EXPECT_FALSE(VerifyPassword("tajne1", h1));
    EXPECT_FALSE(VerifyPassword("TAJNE", h1));
    EXPECT_FALSE(VerifyPassword("", h1));
    EXPECT_FALSE(VerifyPassword("TAJNE1", "TAJNE1")) << "a clear text is never a stored password";
    std::string tampered = h1;
    // Puts in a last character that is sure to differ: '0' becomes '1', anything else becomes '0'.
    tampered.back() = tampered.back() == '0' ? '1' : '0';
    EXPECT_FALSE(VerifyPassword("TAJNE1", tampered));
}

TEST(OperatorTable, NewDataRootGetsTwoOperatorsWithoutPasswords) {
    DataRoot root;
    qz::test::ScriptedMessages msgs;
    const auto st = PrepareOperatorTable(root.system);
    EXPECT_TRUE(st.created);
    // The two flags answer different questions: created is about this call alone, while
    // newInstallation lasts until the administrator has a password, as the second call below
    // shows.
    EXPECT_TRUE(st.newInstallation);
    EXPECT_FALSE(st.openFailed);
    ASSERT_EQ(st.operators.size(), 2u);
    EXPECT_EQ(st.operators[0].code, "00");
    EXPECT_EQ(st.operators[0].name, "ADMINISTRATOR");
    EXPECT_EQ(st.operators[1].code, "01");
    EXPECT_EQ(st.operators[1].name, "OPERATOR 01");
    EXPECT_TRUE(st.operators[0].hash.empty()) << "no built-in password";
    EXPECT_TRUE(st.operators[1].hash.empty());

    // A second start: the table is there, still nobody has a password, so it is
    // still a new installation; nothing is created again.
    const auto again = PrepareOperatorTable(root.system);
    EXPECT_FALSE(again.created);
    EXPECT_TRUE(again.newInstallation);
}

TEST(OperatorTable, OldOperatorTableIsCopiedHashedAndDeleted) {
    DataRoot root;
    qz::test::ScriptedMessages msgs;
    WriteTable(root.system, ClearLayout("Oper7.db"),
               {{{"OPRSYMB", "00"}, {"OPRNAZWA", "SZEF"}, {"OPRPASW", "abc12"}},
                {{"OPRSYMB", "02"}, {"OPRNAZWA", "KSIĘGOWA"}, {"OPRPASW", "KOT"}},
                {{"OPRSYMB", "03"}, {"OPRNAZWA", "NOWY"}, {"OPRPASW", "  "}}});
    // One call does the whole takeover: it makes the current table, copies the rows with their
    // passwords hashed, and removes Oper7.db.
    const auto st = PrepareOperatorTable(root.system);
    EXPECT_TRUE(st.created);
    EXPECT_TRUE(st.migratedOld);
    // "00" does have a password here, so creating the table is enough by itself to make a new
    // installation; compare the next test, where the table already existed.
    EXPECT_TRUE(st.newInstallation) << "the table was created in this run";
    EXPECT_FALSE(qz::db::Table::Exists(root.system, "Oper7.db"));
    ASSERT_EQ(st.operators.size(), 3u);
    EXPECT_EQ(Find(st.operators, "02")->name, "KSIĘGOWA");
    EXPECT_TRUE(VerifyPassword("KOT", Find(st.operators, "02")->hash));
    // Small letters could never be typed into the login box: taken in capitals.
    EXPECT_TRUE(VerifyPassword("ABC12", Find(st.operators, "00")->hash));
    EXPECT_TRUE(Find(st.operators, "03")->hash.empty()) << "blanks are no password";
    EXPECT_EQ(FileBytes(qz::db::Table::FilePath(root.system, OperatorFile)).find("KOT"), std::string::npos);
}

TEST(OperatorTable, ClearPasswordsOfAnExistingTableAreConvertedOnFirstRead) {
    DataRoot root;
    qz::test::ScriptedMessages msgs;
    // The clear layout again, but under the current file name, so the table is found in place and
    // converted instead of created.
    WriteTable(root.system, ClearLayout("Operator.db"),
               {{{"OPRSYMB", "00"}, {"OPRNAZWA", "ADMINISTRATOR"}, {"OPRPASW", "SEKRET7"}},
                {{"OPRSYMB", "01"}, {"OPRNAZWA", "OPERATOR 01"}, {"OPRPASW", ""}}});
    const auto st = PrepareOperatorTable(root.system);
    EXPECT_FALSE(st.created);
    EXPECT_TRUE(st.convertedClear);
    EXPECT_FALSE(st.newInstallation) << "the administrator has a password";
    ASSERT_EQ(st.operators.size(), 2u);
    EXPECT_TRUE(VerifyPassword("SEKRET7", st.operators[0].hash));
    EXPECT_TRUE(st.operators[1].hash.empty());
    qz::db::Table t;
    t.Open(root.system, OperatorFile);
    EXPECT_EQ(t.FieldIndex("OPRPASW"), -1) << "no clear password field is left";
    // Closed before the file is read raw and prepared a second time, so that the test's own handle
    // is not in the way.
    t.Close();
    EXPECT_EQ(FileBytes(qz::db::Table::FilePath(root.system, OperatorFile)).find("SEKRET7"), std::string::npos);

    // The second run must leave the hash as it is; hashing it once more would make "SEKRET7" fail.
    const auto again = PrepareOperatorTable(root.system);
    EXPECT_FALSE(again.convertedClear) << "converted once";
    EXPECT_TRUE(VerifyPassword("SEKRET7", again.operators[0].hash));
}

TEST(OperatorTable, UnopenableTableIsReportedAndOnlyEndingRemains) {
    DataRoot root;
    {
        // The stream's block ends before the table is prepared, so the text is flushed and the
        // file closed by then.
        std::ofstream bad(root.system + "/Operator.db");
        bad << "this is not a table";
    }
    qz::test::ScriptedMessages msgs;
    msgs.ExpectContaining(MessageKind::WarningOk, "Istnieje kolizja z innym uruchomionym programem.");
    const auto st = PrepareOperatorTable(root.system);
    EXPECT_TRUE(st.openFailed);
    EXPECT_TRUE(st.operators.empty());
}

TEST(Login, CasesOfOneAttempt) {
    // AcceptLogin works on rows handed to it, so no table or data root is needed. Operator "01"
    // has an empty hash, meaning no password set.
    const std::vector<OperatorRow> ops = {{"00", "ADMINISTRATOR", HashPassword("DOBRE")}, {"01", "OPERATOR 01", ""}};
    struct Case {
        const char* name;
        std::string code, typed;
        int answer;  // -1 no question, 0 No, 1 Yes
        // Null stands for two cases: no message at all, or, when the step is Stay, the warning
        // that the operator has no password.
        const char* message;
        LoginStep step;
        // Whether the password box is to be emptied. It is after a wrong password answered Yes and
        // for an operator without one, but not when nothing was typed.
        bool cleared;
    };
    const Case cases[] = {
        {"empty box", "00", "", -1, " Wprowadź hasło użytkownika ", LoginStep::Stay, false},
        {"right password", "00", "DOBRE", -1, nullptr, LoginStep::CloseConfirmed, false},
        {"wrong, answered Yes", "00", "ZLE", 1, "Uwaga błędne hasło.\rCzy chcesz powtórzyć wprowadzenie hasła ?",
         LoginStep::Stay, true},
        {"wrong, answered No", "00", "ZLE", 0, "Uwaga błędne hasło.\rCzy chcesz powtórzyć wprowadzenie hasła ?",
         LoginStep::CloseUnconfirmed, false},
        {"operator without password, anything typed", "01", "COKOLWIEK", -1, nullptr, LoginStep::Stay, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qz::test::ScriptedMessages msgs;
        // The order matters: a question also has a message, so the answer is tested first. A case
        // that matches no branch, the right password, queues nothing, as no message is due.
        if (c.answer >= 0)
            msgs.Expect(MessageKind::WarningYesNo, "Uwaga !", c.message, c.answer == 1);
        else if (c.message)
            msgs.Expect(MessageKind::WarningOk, "Uwaga !", c.message);
        else if (c.step == LoginStep::Stay)
            msgs.ExpectContaining(MessageKind::WarningOk, "nie ma ustawionego hasła");
        bool cleared = false;
        EXPECT_EQ(AcceptLogin(ops, c.code, c.typed, &cleared), c.step);
        EXPECT_EQ(cleared, c.cleared);
    }
}

TEST(PasswordChange, OldPasswordTwiceTypedNewAndStoredAsHash) {
    DataRoot root;
    qz::test::ScriptedMessages msgs;
    PrepareOperatorTable(root.system);
    StorePassword(root.system, "00", "STARE");
    // The vector returned by ReadOperators is gone after this statement, so the row is copied, not
    // kept as a pointer. Its hash of "STARE" serves all later calls, because the refused changes
    // store nothing.
    const OperatorRow admin = *Find(ReadOperators(root.system), "00");

    struct Case {
        const char* name;
        bool newInstallation;
        std::string oldPw, newPw, repeated;
        PasswordChange verdict;
        const char* message;
    };
    // Each refused case breaks one rule only, so the verdict shows which check caught it: "NOWE"
    // against "NOWA", for instance, comes with the right old password.
    const Case cases[] = {
        {"wrong old", false, "INNE", "NOWE", "NOWE", PasswordChange::WrongOld, "Uwaga błędne dotychczasowe hasło."},
        {"blank new", false, "STARE", "   ", "   ", PasswordChange::EmptyNew,
         "Hasło użytkownika nie może być puste ani \rskładać się tylko ze znaków spacji.\rWprowadź hasło ponownie. "},
        {"repeat differs", false, "STARE", "NOWE", "NOWA", PasswordChange::Mismatch,
         "Powtórzone hasło różni się od nowego hasła."},
        {"new installation needs no old", true, "", "NOWE", "NOWE", PasswordChange::Saved, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // CheckPasswordChange only gives the verdict. The last case reaches Saved here without
        // being stored, as it has no message and skips the block below, so "STARE" is still in the
        // table for the real change after the loop.
        EXPECT_EQ(CheckPasswordChange(admin, c.newInstallation, c.oldPw, c.newPw, c.repeated), c.verdict);
        if (c.message) {
            qz::test::ScriptedMessages m;
            m.ExpectContaining(MessageKind::WarningOk, c.message);
            EXPECT_EQ(ChangePassword(root.system, admin, c.newInstallation, c.oldPw, c.newPw, c.repeated), c.verdict);
            EXPECT_TRUE(VerifyPassword("STARE", Find(ReadOperators(root.system), "00")->hash)) << "nothing saved";
        }
    }
    EXPECT_EQ(ChangePassword(root.system, admin, false, "STARE", "NOWE", "NOWE"), PasswordChange::Saved);
    const auto after = ReadOperators(root.system);
    EXPECT_TRUE(VerifyPassword("NOWE", Find(after, "00")->hash));
    // The new password must replace the old one, not be accepted beside it.
    EXPECT_FALSE(VerifyPassword("STARE", Find(after, "00")->hash));
}

}  // namespace
