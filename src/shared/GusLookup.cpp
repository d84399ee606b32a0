/*
 * Fetches a business entity's data from the register by its NIP and turns the replies into
 * TGUSData and the Gus values of a GusLookupState. One lookup is a fixed chain: login yields a
 * session identifier, the search yields the REGON, kind and silo, these choose the full report,
 * and the report adds the house and flat numbers. A request goes from BuildEnvelope and
 * BuildBirHeaders to the HTTPS client, and its reply comes back through Response_.
 * ExtractResultPairs flattens the nested XML of a reply into "NAME=value|..." text, which Apply
 * and Apply2 take apart again. Failures reach the caller as flags and text in the state,
 * unreadable replies as GusReplyError.
 */
#include "shared/GusLookup.h"

#include <QString>
#include <QXmlStreamReader>

#include "platform/os/Registry.h"
#include "platform/os/TableText.h"
#include "platform/os/Text.h"

namespace qz::shared {

namespace {

// Not owned: the caller's object is read again at each LoadGusSettings, so it must stay alive
// until the override is reset to nullptr.
const GusSettings* g_override = nullptr;

// Makes a std::string of a const char* constant, since two plain C strings cannot be joined with
// "+".
std::string Attr(const char* text) { return text; }

// The pairs of a result text: split at "|", where "||" stands for a "|" of a value
// (a field name never begins with one), so that a name holding "|" stays whole.
std::vector<std::string> SplitPairs(const std::string& text) {
    // Starts with one empty part, so an empty text gives one part without a name, which Apply and
    // Apply2 pass over. "A=1||2|B=3" gives "A=1|2" and "B=3". A value ending in "|" also survives:
    // in "A=x|||B=3" the first two bars are the character and the third is the separator.
    std::vector<std::string> parts(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '|') {
            parts.back() += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == '|') {
            parts.back() += '|';
            // Steps over the second bar of the pair; otherwise it would be taken for a separator
            // on the next turn.
            ++i;
        } else {
            parts.emplace_back();
        }
    }
    return parts;
}

// A value of the register's reply as a table may hold it: every control character
// (tab, line ends, DEL, C1, U+FFFE, U+FFFF) a blank, as the importers make it.
std::string Clean(const std::string& value) { return qz::os::WithoutControlCharacters(value); }

// A value taken from a reply, made fit for a header line: control characters dropped.
std::string HeaderSafe(const std::string& text) {
    // Dropping CR and LF keeps a value within its one header line. The bytes are taken as unsigned
    // because UTF-8 bytes from 0x80 up would be negative in a signed char and fall out with the
    // control characters.
    std::string out;
    for (unsigned char ch : text)
        if (ch >= 0x20 && ch != 0x7f) out += static_cast<char>(ch);
    return out;
}

std::string Upper(const std::string& s) { return qz::os::UpperCase(s); }

}  // namespace

// --- Settings -------------------------------------------------------------------

GusSettings LoadGusSettings() {
    // An override replaces the settings as a whole; the registry is then not read at all.
    if (g_override) return *g_override;
    GusSettings s;
    using qz::os::Registry;
    // Each read passes the member's present value as its fallback, so the defaults of GusSettings
    // hold wherever nothing is stored.
    s.serviceUrl = Registry::ReadString(GusSettingsKey, "AdresUslugi", s.serviceUrl);
    s.userKey = Registry::ReadString(GusSettingsKey, "KluczUzytkownika", s.userKey);
    s.caFile = Registry::ReadString(GusSettingsKey, "PlikCA", s.caFile);
    // A stored limit of zero or less is ignored and the default of 30000 ms stays.
    if (auto t = Registry::ReadInteger(GusSettingsKey, "LimitCzasuMs"); t && *t > 0) s.timeoutMs = static_cast<long>(*t);
    return s;
}

void OverrideGusSettings(const GusSettings* settings) { g_override = settings; }

// --- Values -----------------------------------------------------------------------

GusLookupState& GusState() {
    // Created on the first call and then shared by every caller through the reference, so a change
    // made by one is seen by the others.
    static GusLookupState state;
    return state;
}

// Leaves the input side (NipDigits, LookupCaller, Held) and DialogConfirmed alone. The lookup
// itself only raises the failure flags and does not lower them, so a state used again needs this
// call first.
void ClearGusResults(GusLookupState& s) {
    s.Gus = GusValues{};
    s.GusLookupFailed = false;
    s.GusNotFound = false;
    s.GusErrorText.clear();
}

std::string EntityKindText(const std::string& typ) {
    if (typ == "F") return "jednostka fizyczna (os. fizyczna prowadząca działalność gospodarczą)";
    if (typ == "P") return "jednostka prawna";
    if (typ == "LF") return "jednostka lokalna jednostki fizycznej";
    if (typ == "LP") return "jednostka lokalna jednostki prawnej";
    return {};
}

// Matches names in upper case, so the register's own spelling of a field does not matter, and
// ignores names it does not know. The members of this struct keep the value as received apart from
// blanked control characters, while the text values in s.Gus are upper-cased for comparison.
// Fields absent from the pairs keep what they held.
void TGUSData::Apply(const std::string& pairs, GusLookupState& s) {
    Raw = pairs;
    for (const std::string& part : SplitPairs(pairs)) {
        const auto eq = part.find('=');
        // A part without "=" is taken whole as a name with an empty value, because find then gives
        // npos and substr runs to the end.
        const std::string name = Upper(part.substr(0, eq));
        const std::string value = eq == std::string::npos ? std::string() : Clean(part.substr(eq + 1));
        if (name == "REGON") {
            Regon = value;
            s.Gus.Regon = value;
        } else if (name == "REGONLINK") {
            RegonLink = value;
        } else if (name == "NAZWA") {
            Nazwa = value;
            s.Gus.Name = Upper(value);
        } else if (name == "WOJEWODZTWO") {
            Wojewodztwo = value;
            s.Gus.Province = Upper(value);
        } else if (name == "POWIAT") {
            Powiat = value;
            s.Gus.District = Upper(value);
        } else if (name == "GMINA") {
            Gmina = value;
            s.Gus.Commune = Upper(value);
        } else if (name == "MIEJSCOWOSC") {
            Miasto = Miejscowosc = value;
            s.Gus.City = s.Gus.Locality = Upper(value);
        } else if (name == "KODPOCZTOWY") {
            KodPocztowy = value;
            s.Gus.Postcode = Upper(value);
        } else if (name == "ULICA") {
            Ulica = value;
            s.Gus.Street = Upper(value);
        } else if (name == "TYP") {
            Typ = value;
        } else if (name == "SILOSID") {
            SilosID = value;
        }
    }
    // Worked out after the loop because the pairs may come in any order and Typ is needed first.
    Rodzaj = EntityKindText(Typ);
    s.Gus.EntityKind = Rodzaj;
    Regon14 = Regon;
    // The first nine characters: "12345678900012" gives "123456789". A shorter or empty REGON is
    // taken as it is, since substr from position 0 does not throw.
    Regon9 = Regon.substr(0, 9);
}

// Must follow Apply on the same object: the address is built from the Ulica and Miejscowosc set
// there, and Raw is extended rather than replaced.
void TGUSData::Apply2(const std::string& pairs, const std::string& prefix, GusLookupState& s) {
    Raw += "|" + pairs;
    // Both the expected and the received names are upper-cased, so prefix "FIZ" finds the field
    // however the report spells its case.
    const std::string building = Upper(prefix + "_ADSIEDZNUMERNIERUCHOMOSCI");
    const std::string flat = Upper(prefix + "_ADSIEDZNUMERLOKALU");
    for (const std::string& part : SplitPairs(pairs)) {
        const auto eq = part.find('=');
        const std::string name = Upper(part.substr(0, eq));
        const std::string value = eq == std::string::npos ? std::string() : Clean(part.substr(eq + 1));
        if (name == building) {
            Budynek = value;
            s.Gus.Building = Upper(value);
        } else if (name == flat) {
            Lokal = value;
            s.Gus.Flat = Upper(value);
        }
    }
    // A place without street names is addressed by the locality: "Polna" with building 5 and flat
    // 3 gives "Polna 5/3", while an empty street in "Zalesie" with building 12 gives "Zalesie 12".
    Adres = (Ulica.empty() ? Miejscowosc : Ulica) + " " + Budynek;
    if (!Lokal.empty()) Adres += "/" + Lokal;
}

ReportChoice ChooseReportName(const std::string& typ, const std::string& silosId) {
    ReportChoice c;
    // The prefix must fit the report, as Apply2 finds the house and flat fields by it. Any kind
    // other than "F" and "LF", an empty one included, gets "PRAW".
    c.prefix = (typ == "F" || typ == "LF") ? "FIZ" : "PRAW";
    // Only kind "F" depends on the silo. A silo outside the listed ones, or an unknown kind,
    // leaves the report name empty.
    if (typ == "F") {
        if (silosId.empty()) c.name = "PublDaneRaportFizycznaOsoba";
        else if (silosId == "1") c.name = "PublDaneRaportDzialalnoscFizycznejCeidg";
        else if (silosId == "2") c.name = "PublDaneRaportDzialalnoscFizycznejRolnicza";
        else if (silosId == "3") c.name = "PublDaneRaportDzialalnoscFizycznejPozostala";
        else if (silosId == "4") c.name = "PublDaneRaportDzialalnoscFizycznejWKrupgn";
    } else if (typ == "LF") {
        c.name = "PublDaneRaportLokalnaFizycznej";
    } else if (typ == "P") {
        c.name = "PublDaneRaportPrawna";
    } else if (typ == "LP") {
        c.name = "PublDaneRaportLokalnaPrawnej";
    }
    return c;
}

// --- Requests -------------------------------------------------------------------

std::string GusAction(GusRequest r) {
    const std::string base = Attr(GusContractNs) + "/IUslugaBIRzewnPubl/";
    switch (r) {
        case GusRequest::Login: return base + "Zaloguj";
        case GusRequest::Search: return base + "DaneSzukaj";
        case GusRequest::FullReport: return base + "DanePobierzPelnyRaport";
        case GusRequest::Logout: return base + "Wyloguj";
    }
    return {};
}

// Looks at each source character once, so the "&" of an entity just written is not escaped again.
// Text that is already escaped would be escaped twice, so callers pass raw values.
std::string XmlEscape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        switch (ch) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default:
                // Control characters other than tab and line breaks cannot stand in XML.
                if (static_cast<unsigned char>(ch) >= 0x20 || ch == '\t' || ch == '\n' || ch == '\r') out += ch;
        }
    }
    return out;
}

std::string DigitsOnly(const std::string& text) {
    std::string out;
    for (char ch : text)
        if (ch >= '0' && ch <= '9') out += ch;
    return out;
}

std::string BuildEnvelope(GusRequest r, const std::string& serviceUrl, const std::string& a, const std::string& b) {
    const std::string ns = GusContractNs;
    std::string out = "<soap:Envelope xmlns:soap=\"" + Attr(SoapEnvelopeNs) + "\" xmlns:ns=\"" + ns + "\"";
    // The dat prefix is declared for the search alone, the one body that uses it; without the
    // declaration the envelope would not be well-formed under XML namespaces.
    if (r == GusRequest::Search) out += " xmlns:dat=\"" + ns + "/DataContract\"";
    out += "><soap:Header xmlns:wsa=\"" + Attr(WsAddressingNs) + "\"><wsa:To>" + XmlEscape(serviceUrl) +
           "</wsa:To><wsa:Action>" + GusAction(r) + "</wsa:Action></soap:Header><soap:Body>";
    switch (r) {
        case GusRequest::Login:
            out += "<ns:Zaloguj><ns:pKluczUzytkownika>" + XmlEscape(a) + "</ns:pKluczUzytkownika></ns:Zaloguj>";
            break;
        case GusRequest::Search:
            // Digits need no escaping, and separators typed in the NIP vanish: "123-456-32-18" is
            // sent as "1234563218".
            out += "<ns:DaneSzukaj><ns:pParametryWyszukiwania><dat:Nip>" + DigitsOnly(a) +
                   "</dat:Nip></ns:pParametryWyszukiwania></ns:DaneSzukaj>";
            break;
        case GusRequest::FullReport:
            out += "<ns:DanePobierzPelnyRaport><ns:pRegon>" + XmlEscape(a) + "</ns:pRegon><ns:pNazwaRaportu>" +
                   XmlEscape(b) + "</ns:pNazwaRaportu></ns:DanePobierzPelnyRaport>";
            break;
        case GusRequest::Logout:
            out += "<ns:Wyloguj><ns:pIdentyfikatorSesji>" + XmlEscape(a) + "</ns:pIdentyfikatorSesji></ns:Wyloguj>";
            break;
    }
    out += "</soap:Body></soap:Envelope>";
    return out;
}

std::string ServiceHost(const std::string& serviceUrl) {
    std::string rest = serviceUrl;
    if (const auto scheme = rest.find("://"); scheme != std::string::npos) rest = rest.substr(scheme + 3);
    // The path is cut off before the "@" is looked for, so that an "@" in the path is not taken
    // for the end of user information: "u@host:8443/a@b" gives "host:8443", not "b".
    const auto slash = rest.find('/');
    if (slash != std::string::npos) rest = rest.substr(0, slash);
    if (const auto at = rest.rfind('@'); at != std::string::npos) rest = rest.substr(at + 1);
    return rest;
}

// The body length is in bytes of the UTF-8 envelope, not in characters, and must be that of the
// very body sent. Without a session, as at login, the Sid line is left out altogether instead of
// being sent empty.
std::vector<std::string> BuildBirHeaders(const std::string& serviceUrl, const std::string& action,
                                         std::size_t bodyLength, const std::string& sessionId) {
    std::vector<std::string> h{
        "Accept-Encoding: gzip,deflate",
        "Content-Type: application/soap+xml;charset=UTF-8;action=\"" + HeaderSafe(action) + "\"",
        "User-Agent: Borland SOAP 1.2",
        "Host: " + HeaderSafe(ServiceHost(serviceUrl)),
        "Content-Length: " + std::to_string(bodyLength),
        "Connection: Keep-Alive",
        "Cache-Control: no-cache",
    };
    if (!sessionId.empty()) h.push_back("Sid: " + HeaderSafe(sessionId));
    return h;
}

// --- Replies --------------------------------------------------------------------

std::string HttpStatusText(long status) {
    switch (status) {
        case 400: return "Bad request";
        case 401: return "Not authorised";
        case 402: return "Payment required";
        case 403: return "Forbidden";
        case 404: return "Not found";
        case 405: return "Method not allowed";
        case 406: return "Not acceptable";
        case 407: return "Proxy authentication required";
        case 408: return "Request timeout";
        case 409: return "Conflict";
        case 410: return "Gone";
        case 411: return "Length required";
        case 412: return "Precondition failed";
        case 413: return "Request entity too large";
        case 414: return "Request URI too long";
        case 415: return "Unsupported media type";
        case 416: return "Requested range not satisfiable";
        case 417: return "Expectation failed";
        case 500: return "Internal server error";
        case 501: return "Not implemented";
        case 502: return "Bad gateway";
        case 503: return "Service unavailable";
        case 504: return "Gateway timeout";
        case 505: return "HTTP version not supported";
        default: return {};
    }
}

// Finds the element by plain text search, so the tag must stand exactly so, without prefix or
// attributes. An empty element gives "" just like a missing one, and DanePodmiotu takes both for a
// failed login.
std::string LoginSessionId(const std::string& reply) {
    const std::string open = "<ZalogujResult>", close = "</ZalogujResult>";
    const auto end = reply.find(close);
    if (end == std::string::npos || end == 0) return {};
    const auto begin = reply.find(open);
    // Keeps the length below from wrapping round when the closing tag stands before the opening
    // one.
    if (begin == std::string::npos || begin + open.size() > end) return {};
    return reply.substr(begin + open.size(), end - begin - open.size());
}

std::string ExtractResultPairs(const std::string& reply, const std::string& name) {
    const std::string open = "<" + name + ">", close = "</" + name + ">", empty = "<" + name + "/>";
    // The self-closed form has no closing tag to search for, so it is answered first as an empty
    // result.
    if (const auto e = reply.find(empty); e != std::string::npos && e > 0) return {};
    const auto end = reply.find(close);
    if (end == std::string::npos || end == 0) return {};
    const auto begin = reply.find(open);
    if (begin == std::string::npos || begin + open.size() > end) return {};
    const std::string escaped = reply.substr(begin + open.size(), end - begin - open.size());

    // The result is an XML document written as the element's text: read the text
    // with every entity decoded, then read that text as a document.
    QXmlStreamReader outer(QString::fromUtf8(("<r>" + escaped + "</r>").c_str()));
    outer.readNextStartElement();
    QString document = outer.readElementText(QXmlStreamReader::IncludeChildElements);
    document.remove(QChar('\r'));  // the service's "&#xD;" line ends
    // Checked before the test for emptiness, or a broken reply that yielded no text would pass for
    // an empty result.
    if (outer.hasError()) throw GusReplyError("Odpowiedź rejestru nie jest poprawnym XML: " + outer.errorString().toStdString());
    if (document.trimmed().isEmpty()) return {};

    QXmlStreamReader xml(document);
    std::string pairs;
    if (xml.readNextStartElement()) {       // the root
        if (xml.readNextStartElement()) {   // its first child: the data element
            // Takes the fields of the first data element only; further elements beside it under
            // the root are not read.
            while (xml.readNextStartElement()) {
                const std::string field = xml.name().toString().toStdString();
                std::string value = xml.readElementText(QXmlStreamReader::IncludeChildElements).toStdString();
                // A carriage return written as a character reference in the inner document appears
                // only after this second decoding. It is removed before Clean, which would make a
                // blank of it and so leave two blanks for one line end.
                std::erase(value, '\r');
                value = Clean(value);
                if (!pairs.empty()) pairs += "|";
                pairs += field + "=";
                // Doubles each bar so that SplitPairs can tell it from a separator: the value
                // "A|B" of Nazwa is written as "Nazwa=A||B".
                for (const char ch : value) pairs += ch == '|' ? std::string("||") : std::string(1, ch);
            }
        }
    }
    // readNextStartElement returns false both at an element's end and on an error, so the loops
    // above stop quietly and a broken document shows only here.
    if (xml.hasError())
        throw GusReplyError("Odpowiedź rejestru nie jest poprawnym XML: " + xml.errorString().toStdString());
    return pairs;
}

// --- The exchange ---------------------------------------------------------------

TGUSController::TGUSController(GusSettings settings) : settings_(std::move(settings)) {}
TGUSController::~TGUSController() = default;

// A new controller for each lookup picks up the settings now in force and carries no session over
// from an earlier one. A GusReplyError passes through to the caller.
TGUSData TGUSController::Execute(const std::string& nip, GusLookupState& s) {
    TGUSController controller(LoadGusSettings());
    return controller.DanePodmiotu(nip, s);
}

void TGUSController::PostEnvelope(GusRequest r, const std::string& envelope, GusLookupState& s) {
    // Emptied first, so that after a failed request the callers find an empty response and not the
    // reply to the request before it.
    Response_.clear();
    Akcja_ = GusAction(r);
    Dane_ = envelope;
    qz::net::HttpsRequest req;
    req.url = settings_.serviceUrl;
    req.caFile = settings_.caFile;
    req.timeoutMs = settings_.timeoutMs;
    req.body = Dane_;
    // SessionID_ is read here, so whether the Sid line is sent depends on the login having stored
    // it before this call.
    req.headerLines = BuildBirHeaders(settings_.serviceUrl, Akcja_, Dane_.size(), SessionID_);
    const qz::net::HttpsResponse resp = Cli_.Post(req);
    // What the request's completion handler does with the outcome.
    std::string failure;
    // A non-zero error code means there is no HTTP status to judge, and the number itself becomes
    // the error text. Otherwise 100 to 299 counts as success.
    if (resp.errorCode != 0) {
        failure = std::to_string(resp.errorCode);
    } else if (resp.status >= 100 && resp.status <= 299) {
        Response_ = resp.body;
        return;
    } else {
        failure = HttpStatusText(resp.status);
    }
    // The flag is what tells of a failure: the text may be empty, as for status 418, which
    // HttpStatusText does not list.
    s.GusLookupFailed = true;
    s.GusErrorText = failure;
}

void TGUSController::LoginSession(GusLookupState& s) {
    // An old identifier must go before the request, or it would be sent as the Sid of the new
    // login and would remain if the login failed.
    SessionID_.clear();
    PostEnvelope(GusRequest::Login, BuildEnvelope(GusRequest::Login, settings_.serviceUrl, settings_.userKey), s);
    if (Response_.empty()) return;
    SessionID_ = LoginSessionId(Response_);
}

void TGUSController::LogoutSession(GusLookupState& s) {
    // The identifier travels twice, in the body and in the Sid header, so it may be cleared only
    // after the request.
    PostEnvelope(GusRequest::Logout, BuildEnvelope(GusRequest::Logout, settings_.serviceUrl, SessionID_), s);
    SessionID_.clear();
}

// The steps depend on each other in this order: the search needs the session, the report needs the
// REGON, kind and silo from Apply, and Apply2 needs the prefix chosen with the report. Expects a
// state whose earlier results have been cleared.
TGUSData TGUSController::DanePodmiotu(const std::string& nip, GusLookupState& s) {
    TGUSData data;
    // A session once opened is closed on every way out, also when a reply cannot
    // be read.
    struct CloseSession {
        // Set up before the login, so it covers every later return and exception. After the
        // ordinary logout the identifier is empty and the destructor does nothing. It must swallow
        // exceptions, because one leaving a destructor ends the program. As a local struct of a
        // member function it may reach the controller's private members.
        TGUSController& c;
        GusLookupState& s;
        ~CloseSession() {
            if (c.SessionID_.empty()) return;
            try {
                c.LogoutSession(s);
            } catch (const std::exception&) {
            }
        }
    } closeSession{*this, s};
    LoginSession(s);
    const std::string digits = DigitsOnly(nip);
    if (SessionID_.empty()) {
        data.Error = true;
        data.ErrorInfo = "Błąd logowania - sprawdż dostęp do internetu.";
        s.GusLookupFailed = true;
        // Replaces the status or error number that PostEnvelope may have left with a message for
        // the user.
        s.GusErrorText = data.ErrorInfo;
        return data;
    }
    PostEnvelope(GusRequest::Search, BuildEnvelope(GusRequest::Search, settings_.serviceUrl, digits), s);
    const std::string pairs = ExtractResultPairs(Response_, "DaneSzukajResult");
    if (pairs.empty()) {
        data.Error = true;
        data.ErrorInfo = "Nie znaleziono danych dla podmiotu NIP= " + s.NipDigits;
        s.GusNotFound = true;
        s.GusErrorText = data.ErrorInfo;
    }
    data.Apply(pairs, s);
    // The search pairs carry no NIP that Apply would read, so the digits asked for are stored
    // here.
    data.NIP = digits;
    const ReportChoice choice = ChooseReportName(data.Typ, data.SilosID);
    Raport_ = choice.name;
    prefix_ = choice.prefix;
    PostEnvelope(GusRequest::FullReport,
                 BuildEnvelope(GusRequest::FullReport, settings_.serviceUrl, data.Regon, Raport_), s);
    const std::string report = ExtractResultPairs(Response_, "DanePobierzPelnyRaportResult");
    data.Apply2(report, prefix_, s);
    // Holds the pairs of the full report. They are kept apart because the logout below overwrites
    // Response_ with its own reply.
    SearchResponse_ = report;
    LogoutSession(s);
    return data;
}

}  // namespace qz::shared
