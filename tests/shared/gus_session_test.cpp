// The whole lookup against a local stand-in of the register's service.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <chrono>

#include "gus_support.h"
#include "shared/TQzGUSO.h"
#include "support/QtApp.h"
#include "support/ScriptedUi.h"

using namespace qz::shared;
using qz::test::FakeBir;
using qz::test::HttpsTestServer;
using qz::test::TestHttpRequest;

namespace {

// Drives the GUS lookup over HTTPS against an in-process FakeBir, so a test can check both the
// requests that went out and the state that came back. The server hands each request to bir, and
// the lookup takes its address, certificate, key and time limit from settings. A test creates a
// Session, changes bir or settings, then calls TGUSController::Execute or opens a dialog; the
// changes count because both are read during the lookup. The dialog tests also share the state
// returned by GusState, which they reset first.
struct Session {
    FakeBir bir;
    // The handler keeps a pointer to this Session, and bir is declared before server so that it is
    // built first and destroyed last. With the order reversed, a late request could reach a dead
    // bir.
    HttpsTestServer server{[this](const TestHttpRequest& r) { return bir.Answer(r); }};
    GusSettings settings;
    Session() {
        settings.serviceUrl = server.Url("/wsBIR/UslugaBIRzewnPubl.svc");
        settings.caFile = server.CaFile();
        settings.userKey = "k3y";
        settings.timeoutMs = 5000;
        // The override takes the address of the member, so a later change such as timeoutMs = 300
        // still reaches the lookup. The pointer has to be withdrawn before the Session ends.
        OverrideGusSettings(&settings);
        bir.searchResult = qz::test::LegalPersonSearch();
        bir.reportResult = qz::test::LegalPersonReport();
    }
    ~Session() { OverrideGusSettings(nullptr); }
    // Cuts the action name out of the part of the Content-Type after the last slash and drops the
    // closing character: for x/Zaloguj" the slash is at 1 and the size is 10, so 7 characters from
    // position 2 remain. FakeBir::Answer makes the same cut, so both must change together.
    std::string Action(const TestHttpRequest& r) const {
        const std::string ct = r.Header("Content-Type");
        return ct.substr(ct.rfind('/') + 1, ct.size() - ct.rfind('/') - 2);
    }
    std::vector<std::string> Actions() const {
        std::vector<std::string> a;
        for (const auto& r : server.Requests()) a.push_back(Action(r));
        return a;
    }
};

GusLookupState Fresh(const std::string& nip) {
    GusLookupState s;
    s.NipDigits = nip;
    return s;
}

}  // namespace

TEST(GusSession, LegalPersonWholeExchange) {
    Session t;
    GusLookupState s = Fresh("526-104-08 28");
    TGUSData d = TGUSController::Execute(s.NipDigits, s);
    EXPECT_FALSE(d.Error);
    EXPECT_FALSE(s.GusLookupFailed);
    EXPECT_FALSE(s.GusNotFound);
    EXPECT_EQ(t.Actions(), (std::vector<std::string>{"Zaloguj", "DaneSzukaj", "DanePobierzPelnyRaport", "Wyloguj"}));
    const auto reqs = t.server.Requests();
    EXPECT_EQ(reqs[0].Header("Sid"), "");
    EXPECT_NE(reqs[0].body.find("<ns:pKluczUzytkownika>k3y</ns:pKluczUzytkownika>"), std::string::npos);
    EXPECT_NE(reqs[1].body.find("<dat:Nip>5261040828</dat:Nip>"), std::string::npos);
    // The Regon and the Typ P that selects this report both come from the search reply. The
    // closing < makes a longer report name fail the match.
    EXPECT_NE(reqs[2].body.find("<ns:pRegon>012345678</ns:pRegon><ns:pNazwaRaportu>PublDaneRaportPrawna<"),
              std::string::npos);
    for (int i = 1; i < 4; ++i) EXPECT_EQ(reqs[i].Header("Sid"), "s3ss10n");
    EXPECT_NE(reqs[3].body.find("<ns:pIdentyfikatorSesji>s3ss10n</ns:pIdentyfikatorSesji>"), std::string::npos);
    EXPECT_EQ(reqs[0].Header("User-Agent"), "Borland SOAP 1.2");
    EXPECT_EQ(reqs[0].Header("Content-Length"), std::to_string(reqs[0].body.size()));
    EXPECT_EQ(t.server.Connections(), 1);

    EXPECT_EQ(s.Gus.Regon, "012345678");
    // The search document is escaped once more inside the envelope, so its ampersand has to be
    // decoded twice to arrive as a single character. The name is also upper-cased, Polish letters
    // included.
    EXPECT_EQ(s.Gus.Name, "KOWALSKI & SYN SPÓŁKA Z O.O.");
    EXPECT_EQ(s.Gus.Postcode, "00-950");
    EXPECT_EQ(s.Gus.City, "WARSZAWA");
    EXPECT_EQ(s.Gus.Street, "UL. ŻURAWIA");
    EXPECT_EQ(s.Gus.Building, "12A");
    EXPECT_EQ(s.Gus.Flat, "4");
    EXPECT_EQ(s.Gus.Commune, "ŚRÓDMIEŚCIE");
    EXPECT_EQ(s.Gus.EntityKind, "jednostka prawna");
    EXPECT_EQ(d.NIP, "5261040828");
    // d keeps the register's own letter case, while s.Gus holds the upper-cased values: street,
    // building 12a and flat 4 are joined with a blank and a slash.
    EXPECT_EQ(d.Adres, "ul. Żurawia 12a/4");
}

TEST(GusSession, NaturalPersonAsksForItsSilosReport) {
    Session t;
    t.bir.searchResult = "<root><dane><Regon>123456789</Regon><Nazwa>Jan</Nazwa><Typ>F</Typ><SilosID>1</SilosID></dane></root>";
    // Both prefixes are present with different numbers, so a 5 proves that the fiz_ field was read
    // and a 9 would show the praw_ one.
    t.bir.reportResult = "<root><dane><fiz_adSiedzNumerNieruchomosci>5</fiz_adSiedzNumerNieruchomosci>"
                         "<praw_adSiedzNumerNieruchomosci>9</praw_adSiedzNumerNieruchomosci></dane></root>";
    GusLookupState s = Fresh("1234563218");
    TGUSController::Execute(s.NipDigits, s);
    EXPECT_NE(t.server.Requests()[2].body.find("PublDaneRaportDzialalnoscFizycznejCeidg"), std::string::npos);
    EXPECT_EQ(s.Gus.Building, "5");
}

TEST(GusSession, AnUnreadableReplyStillLogsOut) {
    Session t;
    t.bir.searchResult = "x";  // no XML inside the result
    GusLookupState s = Fresh("5261040828");
    // The envelope itself parses; only the document inside it fails, after the login. The
    // exception leaves Execute, yet the session must still be closed, without a report request in
    // between.
    EXPECT_ANY_THROW(TGUSController::Execute(s.NipDigits, s));
    EXPECT_EQ(t.Actions(), (std::vector<std::string>{"Zaloguj", "DaneSzukaj", "Wyloguj"}));
}

TEST(GusSession, NotFoundGoesOnToTheLogout) {
    Session t;
    t.bir.searchResult = "";
    GusLookupState s = Fresh("1111111111");
    TGUSData d = TGUSController::Execute(s.NipDigits, s);
    EXPECT_TRUE(d.Error);
    EXPECT_TRUE(s.GusNotFound);
    EXPECT_FALSE(s.GusLookupFailed);
    EXPECT_EQ(s.GusErrorText, "Nie znaleziono danych dla podmiotu NIP= 1111111111");
    EXPECT_EQ(t.Actions().back(), "Wyloguj");
    // An empty search gives no Typ to choose a report by, so the third request still goes out,
    // with an empty report name.
    EXPECT_NE(t.server.Requests()[2].body.find("<ns:pNazwaRaportu></ns:pNazwaRaportu>"), std::string::npos);
}

TEST(GusSession, FailuresAndTheirTexts) {
    // A failed login ends the exchange because there is no session to close; a failed report is
    // still followed by the logout; a failed logout alone marks the whole lookup failed. Status
    // 418 leaves the error text empty.
    struct Case {
        std::string failAction;
        int status;
        std::string text;
        std::vector<std::string> actions;
    } cases[] = {
        {"Zaloguj", 500, "Błąd logowania - sprawdż dostęp do internetu.", {"Zaloguj"}},
        {"DanePobierzPelnyRaport", 503, "Service unavailable",
         {"Zaloguj", "DaneSzukaj", "DanePobierzPelnyRaport", "Wyloguj"}},
        {"Wyloguj", 418, "", {"Zaloguj", "DaneSzukaj", "DanePobierzPelnyRaport", "Wyloguj"}},
    };
    for (const auto& c : cases) {
        Session t;
        t.bir.failAction = c.failAction;
        t.bir.failStatus = c.status;
        GusLookupState s = Fresh("5261040828");
        TGUSController::Execute(s.NipDigits, s);
        EXPECT_TRUE(s.GusLookupFailed) << c.failAction;
        EXPECT_EQ(s.GusErrorText, c.text) << c.failAction;
        EXPECT_EQ(t.Actions(), c.actions) << c.failAction;
    }
}

TEST(GusSession, LoginWithoutSessionAndTimeOut) {
    {
        Session t;
        t.bir.session = "";
        GusLookupState s = Fresh("5261040828");
        TGUSController::Execute(s.NipDigits, s);
        EXPECT_TRUE(s.GusLookupFailed);
        EXPECT_EQ(t.Actions().size(), 1u);  // no logout without a session
    }
    {
        Session t;
        t.settings.timeoutMs = 300;
        t.bir.slowAction = "Zaloguj";
        t.bir.delayMs = 3000;
        GusLookupState s = Fresh("5261040828");
        const auto started = std::chrono::steady_clock::now();
        TGUSController::Execute(s.NipDigits, s);
        // The 2 s bound lies between the 300 ms limit and the 3000 ms delay, so it holds only if
        // the client gave up by itself.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
        EXPECT_TRUE(s.GusLookupFailed);
        EXPECT_EQ(s.GusErrorText, "Błąd logowania - sprawdż dostęp do internetu.");
    }
}

TEST(GusSession, ValuesFromRepliesAreEscapedInTheNextRequests) {
    Session t;
    t.bir.session = "a&amp;b\r\nX-Evil: 1";  // as written in the login reply
    t.bir.searchResult = "<root><dane><Regon>1&lt;/ns:pRegon&gt;</Regon><Typ>P</Typ></dane></root>";
    GusLookupState s = Fresh("5261040828");
    TGUSController::Execute(s.NipDigits, s);
    const auto reqs = t.server.Requests();
    ASSERT_EQ(reqs.size(), 4u);
    // The session goes into the header undecoded, with carriage return and line feed taken out, so
    // the rest stays part of this one value instead of starting a header of its own.
    EXPECT_EQ(reqs[1].Header("Sid"), "a&amp;bX-Evil: 1");
    EXPECT_EQ(reqs[1].Header("X-Evil"), "");
    EXPECT_NE(reqs[2].body.find("<ns:pRegon>1&lt;/ns:pRegon&gt;</ns:pRegon>"), std::string::npos);
    // FakeBir writes session into its reply as it stands and the lookup keeps that text undecoded,
    // so escaping it for the body escapes its ampersand a second time.
    EXPECT_NE(reqs[3].body.find("<ns:pIdentyfikatorSesji>a&amp;amp;b"), std::string::npos);
}

TEST(GusDialog, ShowsComparesAndConfirms) {
    qz::test::EnsureApplication();
    Session t;
    GusLookupState& s = GusState();
    s = GusLookupState{};
    s.NipDigits = "5261040828";
    s.LookupCaller = 0;
    s.Held.Name = "KOWALSKI & SYN SPÓŁKA Z O.O.";
    s.Held.Street = "ŻURAWIA";
    s.Held.Regon = "999";
    qz::test::ScriptedDialogs dialogs;
    dialogs.ExpectForm("qz::shared::TQzGUSO", [](QDialog& d) {
        auto& g = static_cast<TQzGUSO&>(d);
        EXPECT_EQ(g.windowTitle().toStdString(), "Pobrane dane z bazy GUS dla NIP = 5261040828");
        EXPECT_FALSE(g.Box("Nazwa pełna")->property("red").toBool());
        EXPECT_FALSE(g.Box("Ulica")->property("red").toBool());  // compared without "UL. "
        EXPECT_TRUE(g.Box("REGON")->property("red").toBool());
        EXPECT_TRUE(g.Box("Nr domu")->property("red").toBool());
        EXPECT_EQ(g.Box("Ulica")->text().toStdString(), "ŻURAWIA");
        EXPECT_TRUE(g.WstawBtn()->isEnabled());
        return 1;
    });
    EXPECT_TRUE(RunGusLookupDialog(nullptr));
    EXPECT_TRUE(s.DialogConfirmed);
    // The dialog also removes the leading UL. from the state; Execute alone leaves UL. ŻURAWIA.
    EXPECT_EQ(s.Gus.Street, "ŻURAWIA");
}

TEST(GusDialog, CallersMarkingAndFailureMessages) {
    qz::test::EnsureApplication();
    // Caller 1 marks neither box and hides the insert button; caller 2 marks the name but not the
    // differing REGON and keeps the button.
    for (int caller : {1, 2}) {
        Session t;
        GusLookupState& s = GusState();
        s = GusLookupState{};
        s.NipDigits = "5261040828";
        s.LookupCaller = caller;
        s.Held.Regon = "other";
        TQzGUSO dlg;
        ASSERT_TRUE(dlg.FormShow());
        EXPECT_FALSE(dlg.Box("REGON")->property("red").toBool()) << caller;
        EXPECT_EQ(dlg.Box("Nazwa pełna")->property("red").toBool(), caller == 2);
        EXPECT_EQ(dlg.WstawBtn()->isHidden(), caller == 1);
    }
    Session t;
    t.bir.searchResult = "";
    t.bir.failAction = "Wyloguj";
    GusLookupState& s = GusState();
    s = GusLookupState{};
    s.NipDigits = "1111111111";
    qz::test::ScriptedMessages messages;
    // An HTTP failure after the not-found: both warnings show the last failure's text.
    messages.Expect(qz::ui::MessageKind::WarningOk, "Uwaga !!! ", "Błąd : Internal server error");
    messages.Expect(qz::ui::MessageKind::WarningOk, "Uwaga !!! ", "Błąd : Internal server error");
    TMagGUSO dlg;
    ASSERT_TRUE(dlg.FormShow());
    EXPECT_FALSE(dlg.WstawBtn()->isEnabled());
}

TEST(GusDialog, UnreadableReplyShowsErrorAndNoDialog) {
    qz::test::EnsureApplication();
    Session t;
    t.bir.searchResult = "x";  // escaped into the element: no XML inside
    GusLookupState& s = GusState();
    s = GusLookupState{};
    s.NipDigits = "5261040828";
    qz::test::ScriptedMessages messages;
    messages.ExpectContaining(qz::ui::MessageKind::Error, "XML");
    qz::test::ScriptedDialogs dialogs;  // no form expected
    // The exception from Execute ends here: it becomes one error message and a false result, and
    // no form opens.
    EXPECT_FALSE(RunGusLookupDialog(nullptr));
    EXPECT_FALSE(s.DialogConfirmed);
}
