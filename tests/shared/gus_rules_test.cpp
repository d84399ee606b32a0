// Request building and reply reading of the register lookup.
#include <gtest/gtest.h>

#include <QXmlStreamReader>

#include "platform/os/TableText.h"
#include "shared/GusLookup.h"
#include "support/HostileInput.h"

using namespace qz::shared;

namespace {
// The reader also reports its end once it has met an error, so the loop stops at the first fault
// and hasError() tells the two endings apart. An empty text counts as an error too.
bool WellFormed(const std::string& xml) {
    QXmlStreamReader r(QString::fromStdString(xml));
    while (!r.atEnd()) r.readNext();
    return !r.hasError();
}
// The text of the first element of that qualified name.
std::string ElementText(const std::string& xml, const std::string& qname) {
    QXmlStreamReader r(QString::fromStdString(xml));
    // An error ends the walk as well, so an element behind broken markup is reported as missing.
    while (!r.atEnd()) {
        // The name is compared with its prefix as written, so "dat:Nip" matches by spelling and
        // not by the namespace behind "dat". readElementText() gives the text with its entities
        // resolved.
        if (r.readNext() == QXmlStreamReader::StartElement && r.qualifiedName().toString().toStdString() == qname)
            return r.readElementText().toStdString();
    }
    // Differs from "", which is what a present but empty element gives.
    return "<missing>";
}
}  // namespace

// Values go in raw and are read back through an XML reader, so a match proves the escaping.
// Unescaped, "01</ns:pRegon><x>&" would close its element early and break the envelope. The tax
// number is the exception to an unchanged round trip: "526-104-08 28" arrives as "5261040828".
TEST(GusRequests, EnvelopesAreWellFormedAndCarryEscapedValues) {
    const std::string url = "https://bir.example.test/wsBIR/UslugaBIRzewnPubl.svc";
    struct Case {
        GusRequest r;
        // a is the key, the number or the session identifier, depending on the request; b is the
        // report name, filled for FullReport alone.
        std::string a, b, element, expected;
    } cases[] = {
        {GusRequest::Login, "c7e05b9f1d28e6a3b0f4", "", "ns:pKluczUzytkownika", "c7e05b9f1d28e6a3b0f4"},
        {GusRequest::Search, "526-104-08 28", "", "dat:Nip", "5261040828"},
        {GusRequest::FullReport, "01</ns:pRegon><x>&", "PublDaneRaportPrawna", "ns:pRegon", "01</ns:pRegon><x>&"},
        {GusRequest::FullReport, "012345678", "PublDaneRaportPrawna", "ns:pNazwaRaportu", "PublDaneRaportPrawna"},
        {GusRequest::Logout, "a\"b'<c>&d", "", "ns:pIdentyfikatorSesji", "a\"b'<c>&d"},
    };
    for (const auto& c : cases) {
        const std::string env = BuildEnvelope(c.r, url, c.a, c.b);
        SCOPED_TRACE(env);
        // Stops the test here, since element texts read from a malformed envelope would mean
        // nothing.
        ASSERT_TRUE(WellFormed(env));
        EXPECT_EQ(ElementText(env, c.element), c.expected);
        EXPECT_EQ(ElementText(env, "wsa:Action"), GusAction(c.r));
        EXPECT_EQ(ElementText(env, "wsa:To"), url);
    }
    // The loop compares the envelope with GusAction() itself and would accept a wrong text used in
    // both places; a literal pins one value.
    EXPECT_EQ(GusAction(GusRequest::Search), "http://CIS/BIR/PUBL/2014/07/IUslugaBIRzewnPubl/DaneSzukaj");
    // ElementText() looks at prefixes only, so the address bound to "dat" needs its own check.
    EXPECT_NE(BuildEnvelope(GusRequest::Search, url, "1").find("xmlns:dat=\"http://CIS/BIR/PUBL/2014/07/DataContract\""),
              std::string::npos);
}

TEST(GusRequests, HeaderLinesInOrderWithSessionOnlyWhenOpen) {
    const std::string url = "https://bir.example.test:8443/wsBIR/UslugaBIRzewnPubl.svc";
    // With an empty session there is no Sid line at all, not an empty one. The length is the one
    // passed in, and the port stays in the Host line.
    const auto none = BuildBirHeaders(url, "urn:act", 321, "");
    const std::vector<std::string> expected{"Accept-Encoding: gzip,deflate",
                                            "Content-Type: application/soap+xml;charset=UTF-8;action=\"urn:act\"",
                                            "User-Agent: Borland SOAP 1.2",
                                            "Host: bir.example.test:8443",
                                            "Content-Length: 321",
                                            "Connection: Keep-Alive",
                                            "Cache-Control: no-cache"};
    EXPECT_EQ(none, expected);
    const auto open = BuildBirHeaders(url, "urn:act", 321, "ab\r\nX-Injected: 1");
    // The session adds exactly one line, at the end; back() below relies on that.
    ASSERT_EQ(open.size(), expected.size() + 1);
    EXPECT_EQ(open.back(), "Sid: abX-Injected: 1");  // line breaks from a reply never reach the header
    EXPECT_EQ(ServiceHost("https://wyszukiwarkaregon.stat.gov.pl/wsBIR/UslugaBIRzewnPubl.svc"),
              "wyszukiwarkaregon.stat.gov.pl");
}

// An empty element, a self-closed one and an empty reply all give "" without an exception, so a
// caller has one value to test for no session.
TEST(GusReplies, SessionIdentifierOfTheLogin) {
    EXPECT_EQ(LoginSessionId("<a><ZalogujResult>xyz</ZalogujResult></a>"), "xyz");
    EXPECT_EQ(LoginSessionId("<a><ZalogujResult></ZalogujResult></a>"), "");
    EXPECT_EQ(LoginSessionId("<a><ZalogujResult/></a>"), "");
    EXPECT_EQ(LoginSessionId(""), "");
}

// The result element holds a second XML document as escaped text, so values are decoded twice:
// "A&amp;amp;B" becomes "A&amp;B" from the outer reply and "A&B" from the inner one. An empty
// field keeps its pair, as in "Lokal=", and a carriage return at the end of a value is dropped. An
// empty first <dane> gives "" even when a second one holds X=2.
TEST(GusReplies, ResultPairs) {
    auto wrap = [](const std::string& inner) { return "<e><DaneSzukajResult>" + inner + "</DaneSzukajResult></e>"; };
    struct Case {
        std::string reply, expected;
    } cases[] = {
        {"<e><DaneSzukajResult/></e>", ""},
        {"<e><DaneSzukajResult>", ""},  // closing element missing
        {wrap(""), ""},
        {wrap("&lt;root&gt;&lt;dane&gt;&lt;Regon&gt;1&lt;/Regon&gt;&lt;Nazwa&gt;A&amp;amp;B&lt;/Nazwa&gt;&lt;/dane&gt;&lt;/root&gt;"),
         "Regon=1|Nazwa=A&B"},
        {wrap("&lt;root&gt;&#xD;\n&lt;dane&gt;&#xD;\n&lt;Ulica&gt;ul. Długa&#xD;&lt;/Ulica&gt;&lt;Lokal/&gt;&lt;/dane&gt;&lt;/root&gt;"),
         "Ulica=ul. Długa|Lokal="},
        {wrap("&lt;root&gt;&lt;dane&gt;&lt;/dane&gt;&lt;dane&gt;&lt;X&gt;2&lt;/X&gt;&lt;/dane&gt;&lt;/root&gt;"), ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ExtractResultPairs(c.reply, "DaneSzukajResult"), c.expected) << c.reply;
    // A missing or unclosed result element gives "", but a result that is there and cannot be
    // parsed throws, so the two stay distinguishable.
    EXPECT_THROW(ExtractResultPairs(wrap("&lt;root&gt;&lt;dane&gt;&lt;X&gt;1&lt;/Y&gt;&lt;/dane&gt;&lt;/root&gt;"),
                                    "DaneSzukajResult"),
                 GusReplyError);
    EXPECT_THROW(ExtractResultPairs(wrap("not xml"), "DaneSzukajResult"), GusReplyError);
}

// What the register sends goes into one-line fields: every control character a
// reply may carry becomes a blank, and a "|" of a value stays in it; legitimate
// texts arrive as they are.
TEST(GusReplies, ControlCharactersNeverReachTheRecordAndABarCutsNothing) {
    auto reply = [](const std::string& name, const std::string& town) {
        return "<e><DaneSzukajResult>&lt;root&gt;&lt;dane&gt;&lt;Regon&gt;1&lt;/Regon&gt;&lt;Nazwa&gt;" + name +
               "&lt;/Nazwa&gt;&lt;Miejscowosc&gt;" + town + "&lt;/Miejscowosc&gt;&lt;Ulica&gt;Długa&lt;/Ulica&gt;"
               "&lt;/dane&gt;&lt;/root&gt;</DaneSzukajResult></e>";
    };
    for (const auto& h : qz::test::HostileCharacters()) {
        char32_t cp = 0;
        qz::os::DecodeUtf8At(h.utf8, 0, cp);
        if (qz::os::XmlForbiddenCharacter(cp) || cp == '\r') continue;  // no XML reply carries it as it is
        // Fresh objects for each character, so that a value left from the previous round cannot
        // satisfy the checks.
        GusLookupState s;
        TGUSData d;
        d.Apply(ExtractResultPairs(reply("FIRMA" + h.utf8 + "X|Y", "Wola" + h.utf8 + "B"), "DaneSzukajResult"), s);
        // One character gives one blank, however many UTF-8 bytes it takes.
        EXPECT_EQ(s.Gus.Name, "FIRMA X|Y") << h.name;
        EXPECT_EQ(d.Nazwa, "FIRMA X|Y") << h.name;
        EXPECT_EQ(s.Gus.City, "WOLA B") << h.name;
        EXPECT_EQ(s.Gus.Locality, "WOLA B") << h.name;
        // The street follows both altered values, so it arrives only if neither of them upset the
        // splitting into pairs.
        EXPECT_EQ(s.Gus.Street, "DŁUGA") << h.name;
    }
    for (const std::string& text : qz::test::LegitimateTexts()) {
        GusLookupState s;
        TGUSData d;
        // The bar sits at the very end of one value and the very start of the next, right beside
        // the pair boundaries.
        d.Apply(ExtractResultPairs(reply(text + "|", "|" + text), "DaneSzukajResult"), s);
        EXPECT_EQ(d.Nazwa, text + "|");
        EXPECT_EQ(d.Miejscowosc, "|" + text);
        EXPECT_EQ(d.Ulica, "Długa");
    }
    // Pairs handed on by hand are cleaned as well.
    GusLookupState s;
    TGUSData d;
    // The literal is split because a hex escape takes every hex digit after it: "\x7F" followed
    // directly by C would be read as \x7FC. The two-byte characters U+0085 and U+009F become one
    // blank each.
    d.Apply("Nazwa=A\tB\x7F" "C\xC2\x85" "D\xC2\x9F" "E\nF|Miejscowosc=Wola", s);
    EXPECT_EQ(s.Gus.Name, "A B C D E F");
    EXPECT_EQ(s.Gus.City, "WOLA");
}

// F and LF give the prefix FIZ, the other kinds here PRAW, even an empty one. For F the silo picks
// the report: none gives the general one, while 6 gives an empty name but keeps the prefix.
TEST(GusReplies, ReportNameByKindAndSilo) {
    struct Case {
        std::string typ, silo, name, prefix;
    } cases[] = {
        {"F", "", "PublDaneRaportFizycznaOsoba", "FIZ"},
        {"F", "1", "PublDaneRaportDzialalnoscFizycznejCeidg", "FIZ"},
        {"F", "2", "PublDaneRaportDzialalnoscFizycznejRolnicza", "FIZ"},
        {"F", "3", "PublDaneRaportDzialalnoscFizycznejPozostala", "FIZ"},
        {"F", "4", "PublDaneRaportDzialalnoscFizycznejWKrupgn", "FIZ"},
        {"F", "6", "", "FIZ"},
        {"LF", "1", "PublDaneRaportLokalnaFizycznej", "FIZ"},
        {"P", "6", "PublDaneRaportPrawna", "PRAW"},
        {"LP", "", "PublDaneRaportLokalnaPrawnej", "PRAW"},
        {"", "", "", "PRAW"},
    };
    for (const auto& c : cases) {
        const ReportChoice r = ChooseReportName(c.typ, c.silo);
        EXPECT_EQ(r.name, c.name) << c.typ << "/" << c.silo;
        EXPECT_EQ(r.prefix, c.prefix) << c.typ << "/" << c.silo;
    }
}

TEST(GusReplies, ApplyFillsRecordAndUpperCaseValues) {
    GusLookupState s;
    TGUSData d;
    // The 13-digit number fills Regon14 whole and Regon9 with its first nine digits. The unknown
    // key "Nieznane" does not disturb the rest.
    d.Apply("Regon=0123456789012|Nazwa=Zakład Łąka|Miejscowosc=Łódź|KodPocztowy=90-001|Ulica=ul. Ćwiklińskiej|"
            "Typ=LF|SilosID=1|Wojewodztwo=łódzkie|Powiat=Łódź|Gmina=Łódź-Polesie|Nieznane=x",
            s);
    EXPECT_EQ(d.Regon9, "012345678");
    EXPECT_EQ(d.Regon14, "0123456789012");
    EXPECT_EQ(s.Gus.Name, "ZAKŁAD ŁĄKA");
    EXPECT_EQ(s.Gus.City, "ŁÓDŹ");
    EXPECT_EQ(s.Gus.Locality, "ŁÓDŹ");
    EXPECT_EQ(s.Gus.Street, "UL. ĆWIKLIŃSKIEJ");
    EXPECT_EQ(s.Gus.Province, "ŁÓDZKIE");
    EXPECT_EQ(s.Gus.EntityKind, "jednostka lokalna jednostki fizycznej");
    // Apply2() comes after Apply(), because the address joins the street kept in d with the
    // building number. Only keys of the given prefix count, in either letter case, so the flat 9
    // under "praw_" is passed over. The address keeps the case received, 7b, while the context
    // gets 7B.
    d.Apply2("fiz_adSiedzNumerNieruchomosci=7b|fiz_adSiedzNumerLokalu=|praw_adSiedzNumerLokalu=9", "FIZ", s);
    EXPECT_EQ(s.Gus.Building, "7B");
    EXPECT_EQ(s.Gus.Flat, "");
    EXPECT_EQ(d.Adres, "ul. Ćwiklińskiej 7b");
    // Without a street the locality takes its place, and a flat follows the building after a
    // slash: "Wola 3/1". The street of the earlier record does not get into this address though s
    // is shared.
    TGUSData noStreet;
    noStreet.Apply("Miejscowosc=Wola", s);
    noStreet.Apply2("PRAW_ADSIEDZNUMERNIERUCHOMOSCI=3|PRAW_ADSIEDZNUMERLOKALU=1", "PRAW", s);
    EXPECT_EQ(noStreet.Adres, "Wola 3/1");
    EXPECT_EQ(HttpStatusText(503), "Service unavailable");
    // A code without a text of its own gives "".
    EXPECT_EQ(HttpStatusText(418), "");
}
