#pragma once
// The business-register lookup by NIP, for both programs: one session with the
// register's SOAP 1.2 service over HTTPS (log in, search by NIP, fetch the full
// report, log out), the reading of its replies, and the values handed between
// the caller, the lookup and its dialog (TQzGUSO / TMagGUSO).
//
// The service address and the user key are settings (registry stand-in) with the
// published service's values as defaults. Every value taken from a reply is
// escaped before it goes into the next envelope, and refused in a header line
// when it holds a control character.
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/net/HttpsClient.h"

namespace qz::shared {

// --- Settings -------------------------------------------------------------------

inline constexpr const char* GusDefaultServiceUrl = "https://wyszukiwarkaregon.stat.gov.pl/wsBIR/UslugaBIRzewnPubl.svc";
inline constexpr const char* GusDefaultUserKey = "c7e05b9f1d28e6a3b0f4";
// The register's contract namespace and the SOAP/addressing namespaces.
inline constexpr const char* GusContractNs = "http://CIS/BIR/PUBL/2014/07";
inline constexpr const char* SoapEnvelopeNs = "http://www.w3.org/2003/05/soap-envelope";
inline constexpr const char* WsAddressingNs = "http://www.w3.org/2005/08/addressing";
// Registry key and value names of the settings.
inline constexpr const char* GusSettingsKey = "\\Software\\QZtek\\GUS\\";

struct GusSettings {
    std::string serviceUrl = GusDefaultServiceUrl;
    std::string userKey = GusDefaultUserKey;
    std::string caFile;       // trusted authorities ("" = the system's)
    long timeoutMs = 30000;   // one request
};
// The settings in force: the stored values ("AdresUslugi", "KluczUzytkownika",
// "PlikCA", "LimitCzasuMs") over the defaults.
GusSettings LoadGusSettings();
// Settings used instead of the stored ones while set (tests); nullptr restores.
void OverrideGusSettings(const GusSettings* settings);

// --- Values handed between the caller, the lookup and its dialog ------------------

struct GusHeld {  // the caller's record, compared with the register's values
    std::string Regon, Name, Postcode, PostOffice, City, Street, HouseNo, FlatNo, Commune, District, Province;
};
struct GusValues {  // the register's values (upper case except REGON and the kind text)
    std::string Regon, Name, Postcode, City, Locality, Street, Building, Flat, Commune, District, Province, EntityKind;
};

struct GusLookupState {
    // In.
    std::string NipDigits;  // the NIP to look up
    int LookupCaller = 0;   // 0 main window, 1 document form, 2 contractor register
    GusHeld Held;
    // Out.
    GusValues Gus;
    bool GusLookupFailed = false;
    bool GusNotFound = false;
    std::string GusErrorText;
    bool DialogConfirmed = false;
};
// The program-wide values of the lookup.
GusLookupState& GusState();
// Empties the register values and the failure values (the dialog does it when shown).
void ClearGusResults(GusLookupState& s);

// --- The data of one entity -----------------------------------------------------

struct TGUSData {
    bool Error = false;
    std::string ErrorInfo, Regon, Regon9, Regon14, RegonLink, Nazwa, Wojewodztwo, Powiat, Gmina, Miasto, Miejscowosc,
        KodPocztowy, Ulica, Budynek, Lokal, Adres, Typ, SilosID, Rodzaj, NIP, Raw;

    // Fills from the search result's pairs and sets the Gus values of `s`.
    void Apply(const std::string& pairs, GusLookupState& s);
    // Adds house and flat numbers from the full report's pairs (names prefix + "_...").
    void Apply2(const std::string& pairs, const std::string& prefix, GusLookupState& s);
};

// The kind text of a kind code ("F", "P", "LF", "LP"); "" for any other.
std::string EntityKindText(const std::string& typ);
// The full report's name and the prefix of its field names, by kind and silo.
struct ReportChoice {
    std::string name;
    std::string prefix;
};
ReportChoice ChooseReportName(const std::string& typ, const std::string& silosId);

// --- Requests -------------------------------------------------------------------

enum class GusRequest { Login, Search, FullReport, Logout };
// The SOAP action of a request (also its wsa:Action).
std::string GusAction(GusRequest r);
// XML text escaping of a value put into an envelope.
std::string XmlEscape(const std::string& text);
// The envelope of a request. `a` and `b` are the values it carries: the user key
// (login), the NIP (search; only its digits are sent), the REGON and the report
// name (full report), the session identifier (logout). Values are escaped.
std::string BuildEnvelope(GusRequest r, const std::string& serviceUrl, const std::string& a,
                          const std::string& b = {});
// The request's header lines, in order (the request line itself is the
// transport's): Accept-Encoding, Content-Type with the action, User-Agent, Host,
// Content-Length, Connection, Cache-Control and, with a session, Sid.
std::vector<std::string> BuildBirHeaders(const std::string& serviceUrl, const std::string& action,
                                         std::size_t bodyLength, const std::string& sessionId);
// The host (with ":port" when the address names one) of a service address.
std::string ServiceHost(const std::string& serviceUrl);
// The digits of a text.
std::string DigitsOnly(const std::string& text);

// --- Replies --------------------------------------------------------------------

// A reply whose result cannot be read as XML.
class GusReplyError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// The text of a failed HTTP status ("" for a status not listed).
std::string HttpStatusText(long status);
// The session identifier of a login reply ("" when it holds none).
std::string LoginSessionId(const std::string& reply);
// The result pairs "NAME=value|NAME=value" of the element `name` of a reply: the
// result is an escaped XML document whose root holds one data element with the
// fields as children. A value has every control character made a blank (it goes
// into one-line fields) and a "|" of it doubled ("||"), which Apply reads back as one. Empty for an empty or missing result element. Throws
// GusReplyError when the result is not XML.
std::string ExtractResultPairs(const std::string& reply, const std::string& name);

// --- The exchange ---------------------------------------------------------------

class TGUSController {
public:
    explicit TGUSController(GusSettings settings);
    ~TGUSController();
    TGUSController(const TGUSController&) = delete;
    TGUSController& operator=(const TGUSController&) = delete;

    // Creates a controller with the settings in force, runs the lookup, frees it.
    static TGUSData Execute(const std::string& nip, GusLookupState& s);
    // The whole exchange for one NIP; the Gus values and failure values go to `s`.
    TGUSData DanePodmiotu(const std::string& nip, GusLookupState& s);

    const std::string& SessionID() const { return SessionID_; }
    const std::string& Response() const { return Response_; }
    const std::string& SearchResponse() const { return SearchResponse_; }

private:
    void LoginSession(GusLookupState& s);
    void LogoutSession(GusLookupState& s);
    void PostEnvelope(GusRequest r, const std::string& envelope, GusLookupState& s);

    GusSettings settings_;
    qz::net::HttpsClient Cli_;
    std::string Akcja_, Dane_, SessionID_, Raport_, Response_, SearchResponse_, prefix_;
};

}  // namespace qz::shared
