#pragma once
// A stand-in for the register's service on the loopback address: answers the
// login, search, full report and logout as the service does, with knobs for
// the error cases.
#include <string>

#include "platform/net/HttpsTestServer.h"
#include "shared/GusLookup.h"

namespace qz::test {

inline std::string XmlText(const std::string& s) { return qz::shared::XmlEscape(s); }

struct FakeBir {
    std::string session = "s3ss10n";
    std::string searchResult;         // the inner document (not yet escaped); "" = empty element
    std::string reportResult;
    std::string failAction;           // action name answered with `failStatus`
    int failStatus = 500;
    std::string slowAction;           // action name answered after `delayMs`
    int delayMs = 0;

    static std::string Envelope(const std::string& op, const std::string& inner) {
        // Wrapped as the service wraps its replies (a multipart body around the envelope).
        return "--uuid:b1\r\nContent-Type: application/xop+xml;charset=utf-8;type=\"application/soap+xml\"\r\n\r\n"
               "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\"><s:Body><" + op +
               "Response xmlns=\"http://CIS/BIR/PUBL/2014/07\">" + inner + "</" + op + "Response></s:Body></s:Envelope>"
               "\r\n--uuid:b1--";
    }
    static std::string Result(const std::string& op, const std::string& doc) {
        if (doc.empty()) return "<" + op + "Result/>";
        return "<" + op + "Result>" + XmlText(doc) + "</" + op + "Result>";
    }

    TestHttpReply Answer(const TestHttpRequest& req) const {
        TestHttpReply r;
        const std::string ct = req.Header("Content-Type");
        const auto slash = ct.rfind('/');
        const std::string action = ct.substr(slash + 1, ct.size() - slash - 2);
        if (action == slowAction) r.delayMs = delayMs;
        if (action == failAction) {
            r.status = failStatus;
            r.reason = "Error";
            r.body = "<error/>";
            return r;
        }
        if (action == "Zaloguj") r.body = Envelope("Zaloguj", "<ZalogujResult>" + session + "</ZalogujResult>");
        else if (action == "DaneSzukaj") r.body = Envelope("DaneSzukaj", Result("DaneSzukaj", searchResult));
        else if (action == "DanePobierzPelnyRaport")
            r.body = Envelope("DanePobierzPelnyRaport", Result("DanePobierzPelnyRaport", reportResult));
        else if (action == "Wyloguj") r.body = Envelope("Wyloguj", "<WylogujResult>true</WylogujResult>");
        else r.status = 400, r.reason = "Bad Request";
        return r;
    }
};

// The data documents of a legal person and of a natural person, with the
// service's line breaks ("&#xD;" and new lines) between the fields.
inline std::string LegalPersonSearch() {
    return "<root>&#xD;\n<dane>&#xD;\n<Regon>012345678</Regon>&#xD;\n<Nip>5261040828</Nip>&#xD;\n"
           "<Nazwa>Kowalski &amp; Syn spółka z o.o.</Nazwa>&#xD;\n<Wojewodztwo>mazowieckie</Wojewodztwo>"
           "<Powiat>m. st. Warszawa</Powiat><Gmina>Śródmieście</Gmina><Miejscowosc>Warszawa</Miejscowosc>"
           "<KodPocztowy>00-950</KodPocztowy><Ulica>ul. Żurawia</Ulica><Typ>P</Typ><SilosID>6</SilosID>"
           "<RegonLink>link</RegonLink></dane>&#xD;\n</root>";
}
inline std::string LegalPersonReport() {
    return "<root><dane><praw_regon9>012345678</praw_regon9><praw_adSiedzNumerNieruchomosci>12a</praw_adSiedzNumerNieruchomosci>"
           "<praw_adSiedzNumerLokalu>4</praw_adSiedzNumerLokalu></dane></root>";
}

}  // namespace qz::test
