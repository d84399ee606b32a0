#pragma once
// The frame the JPK audit files share (JPK_VAT and JPK_KR of the bookkeeping
// program, JPK_MAG of the warehouse): header values of each kind, file names,
// the number and text forms of the files, the check of the company's data the
// schemas require, the header and subject blocks of JPK_KR and JPK_MAG, and the
// writing of a run's files as one unit (all of them or none), streamed to disk
// as the run produces them.
//
// Everything that differs between the programs comes in as arguments, so both
// programs use this one implementation.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/TextFile.h"

namespace qz::data {
class ClientDataSet;
}

namespace qz::core {

// ---- Kinds --------------------------------------------------------------------
// The values of JpkKind: 1 JPK_VAT, 3 JPK_KR (bookkeeping), 6 JPK_MAG (warehouse).
enum class JpkFormKind { Vat = 1, Kr = 3, Mag = 6 };

struct JpkKindHeader {
    const char* kodFormularza;   // element text, file-name prefix, word of the messages
    const char* kodSystemowy;
    const char* wersjaSchemy;
    int wariantFormularza;
    int defaultPurpose;          // purpose number offered at "&Utwórz plik"
    const char* purposeCaption;  // caption of the purpose group
    const char* schemaNamespace; // the kind's target namespace
};

// Header values of a kind; false (and `out` untouched) for an unknown JpkKind.
bool JpkHeaderOf(int jpkKind, JpkKindHeader& out);
const JpkKindHeader& JpkHeaderOf(JpkFormKind kind);

// The e-declaration type-definitions namespace the JPK schemas import.
inline constexpr const char* JpkEtdNamespace = "http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2016/01/25/eD/DefinicjeTypy/";

// The purpose number written into the file: JPK_VAT(3) takes 0 to 255 as chosen;
// JPK_KR(1) and JPK_MAG(1) know only 1, the chosen number goes only into the name.
int JpkPurposeInFile(JpkFormKind kind, int chosen);
// A typed purpose number limited to 0..255 (empty or not a number: the kind's default).
int JpkPurposeFromText(JpkFormKind kind, std::string_view typed);

// "JPK_VAT_WZOR_0_20190101_20190131" + extension (".xml", ".csv").
std::string JpkFileName(JpkFormKind kind, const std::string& companySymbol, int purpose, const std::string& dateFrom,
                        const std::string& dateTo, const std::string& extension = ".xml");

// ---- Text and numbers of the files ----------------------------------------------
// An amount in the schema's decimal form: rounded to 10^-decimals (halves away from
// zero), at most `decimals` decimals, no trailing zeros, no exponent, never "-0":
// 1234.5, 100, 0, 0.3.
std::string JpkNumber(double value, int decimals = 2);
// An amount in whole grosze (rounded as JpkNumber rounds): the control sums of the
// files are added up in grosze, so that no sum drifts by a grosz at any size.
// Only for an amount that JpkAmountFits; any other gives 0.
std::int64_t JpkGrosze(double value);
// The largest magnitude, in grosze, of the schemas' amount type (TKwotowy: 18
// digits, 2 of them decimal).
inline constexpr std::int64_t JpkMaxGrosze = 999'999'999'999'999'999;
// True when the amount, rounded to grosze, is a number the schemas' amount type holds.
bool JpkAmountFits(double value);
// Adds whole grosze to a control sum; false (and the sum untouched) when the sum
// would leave the schemas' amount type, so that no sum ever wraps.
bool JpkAddGrosze(std::int64_t& sum, std::int64_t grosze);
// The lines of a run refused for an amount beyond the schema: the file's kind, the
// place (a document, an account) and the field with its value.
std::string JpkAmountBeyondText(JpkFormKind kind, const std::string& place, const std::string& field, double value);
// Whole grosze in the file number form of JpkNumber: 123450 -> "1234.5", -30 -> "-0.3".
std::string JpkGroszeNumber(std::int64_t grosze);
// Every character outside the table rule (platform/os/TableText.h) removed: C0
// other than tab, CR and LF, DEL, C1, U+FFFE, U+FFFF, judged on decoded
// characters, and bytes that are not UTF-8.
std::string JpkDropControls(std::string_view text);
// True when nothing but blanks, tabs, line breaks and control characters is in
// the text: the schemas' text types (tokens of at least one character) refuse it.
bool JpkBlank(std::string_view text);
// Every "&", double quote and ";" removed, every control character as well, and
// a tab or line break made a blank.
std::string JpkClean(std::string_view text);
// "&", "<", ">", double quote and apostrophe as XML entities; a control character
// (as JpkDropControls) is left out.
std::string JpkXmlEscape(std::string_view text);
// The check of a whole tax or e-report XML text before it is reported created:
// "" when it holds only characters XML 1.0 allows, else the refusal naming the
// element (field) that holds the first other one and the file not created.
std::string XmlFileFaultText(std::string_view xml, const std::string& fileName);
// A number as the tax files write one: an optional minus, digits and, after a
// decimal point, digits ("1000", "-0.5", "2.500000"); never a comma, a blank or
// an exponent.
bool JpkNumberWellFormed(std::string_view text);
// Which elements of a file hold numbers, by their names without a prefix.
using JpkNumberFields = std::function<bool(std::string_view name)>;
// The check of the numbers of a tax XML text before it is reported created: ""
// when every element `isNumber` names holds a well-formed number, else the
// refusal naming the first that does not, its text, and the file not created.
std::string XmlNumberFaultText(std::string_view xml, const JpkNumberFields& isNumber, const std::string& fileName);
// A cleaned value ready for an element: cleaned, then escaped.
inline std::string JpkXmlText(std::string_view text) { return JpkXmlEscape(JpkClean(text)); }
// The creation timestamp "yyyy-mm-ddThh:mm:ss" of now (local time).
std::string JpkTimestampNow();
// One element on a line: <tag>text</tag> (the text as given).
std::string JpkElement(const std::string& tag, const std::string& text, bool indented = false);

// ---- The company (subject) ------------------------------------------------------
struct JpkSubject {
    std::string nip;         // NipDigits
    std::string fullName;    // NAZWAU
    std::string regon;       // REGONU
    std::string taxOffice;   // KodusVAT
    std::string province;    // WOJEWU
    std::string district;    // POWIATU
    std::string commune;     // Gmina
    std::string street;      // Ulica
    std::string houseNo;     // Nrdom
    std::string flatNo;      // Nrlok
    std::string town;        // Miejsc
    std::string postcode;    // KODP
    std::string postOffice;  // POCZTAU
};

// The subject from the hand-off record (field names regardless of letter case;
// a missing field gives "") and the company's NIP digits of the working context.
JpkSubject JpkSubjectFromHandOff(const qz::data::ClientDataSet& handOff, const std::string& nipDigits);

// True for a NIP of the schemas' form: 10 digits, the first not 0, the second or
// third not 0.
bool IsJpkNip(std::string_view nip);

// The company values the kind's schema requires that are missing or malformed, as
// the operator knows them ("NIP", "Numer domu", ...), in the order of the file.
// `knownTaxOffice` tells whether a tax-office code is in the official list (JPK_KR
// and JPK_MAG); nullptr skips that test.
std::vector<std::string> MissingJpkSubjectValues(JpkFormKind kind, const JpkSubject& subject,
                                                 const std::function<bool(const std::string&)>& knownTaxOffice);
// The same check with its message: every missing value named in one box; false
// when anything is missing (the run then writes nothing).
bool CheckJpkSubject(JpkFormKind kind, const JpkSubject& subject,
                     const std::function<bool(const std::string&)>& knownTaxOffice);

// ---- Header and subject blocks of JPK_KR and JPK_MAG -------------------------------
struct JpkRunHeader {
    int purposeInFile = 1;
    std::string timestamp;  // DataWytworzeniaJPK
    std::string dateFrom;
    std::string dateTo;
};
// Appends the declaration, the opening JPK element, Naglowek and Podmiot1 (empty
// optional values leave their lines out). The subject is expected checked.
void AppendJpkHeaderAndSubject(std::vector<std::string>& lines, JpkFormKind kind, const JpkRunHeader& header,
                               const JpkSubject& subject);

// The closing box of a written file: caption "Utworzono plik <kind>!" and its text.
std::string JpkCreatedCaption(JpkFormKind kind);
std::string JpkCreatedText(const std::string& folder, const std::string& fileName);

// ---- Writing a run's files ------------------------------------------------------------
// One file of a run written as the run produces it, under a hidden name beside its
// target (os::SidePathFor) and with the target's mode, through a small buffer: a year's file never sits
// whole in memory. PlaceJpkFiles puts the run's files in place together; a file
// not placed is removed when its stream goes, and the target stays as it was.
class JpkFileStream {
public:
    explicit JpkFileStream(std::string path, qz::os::Encoding encoding = qz::os::Encoding::Utf8);
    ~JpkFileStream();
    JpkFileStream(const JpkFileStream&) = delete;
    JpkFileStream& operator=(const JpkFileStream&) = delete;

    // Creates the staged file anew, after removing the side files an earlier save
    // of the name left when it was ended half-way; false when it cannot be made.
    bool Open();
    // The elements of an XML file that hold numbers: each is checked as it is
    // written, and one that is not well formed refuses the file (Refusal()).
    void CheckNumbers(JpkNumberFields isNumber) { numberFields_ = std::move(isNumber); }
    // One line followed by CR LF.
    void Line(std::string_view text);
    // One indented element on a line: "  <tag>text</tag>" and CR LF.
    void Element(std::string_view tag, std::string_view text);
    // Text as it is (line ends included).
    void Write(std::string_view text);
    // Writes what is buffered and closes the staged file; false when any write failed
    // or the file was refused (Refusal()).
    bool Finish();
    // "" while an XML file holds only characters XML 1.0 allows; else the refusal of
    // the file naming the field that holds the first other one. Nothing more of a
    // refused file is written, and it is never put in place.
    const std::string& Refusal() const { return refusal_; }
    // Closes and removes the staged file.
    void Discard();

    const std::string& Path() const { return path_; }
    // The file written while the run goes on: beside the file the name leads to.
    const std::string& StagedPath() const { return side_; }
    std::uint64_t Bytes() const { return bytes_; }  // written so far, in the file's encoding

private:
    void Flush();
    std::string path_;
    std::string side_;
    qz::os::Encoding encoding_;
    std::FILE* file_ = nullptr;
    std::string buffer_;
    std::uint64_t bytes_ = 0;
    bool failed_ = false;
    bool checkXml_ = false;  // an XML file: its text is checked before it is written
    JpkNumberFields numberFields_;
    std::string refusal_;
    bool staged_ = false;  // the staged file was made by this stream and not yet placed
    friend std::string PlaceJpkFiles(const std::vector<JpkFileStream*>& files, bool* changed);
};
// Puts finished streams in place together (os::PlaceSideFiles): every new file is
// on the disk before any name changes, each is renamed over its name, and a name
// never stands without a file. When a step fails the names renamed before take
// their older files back and the staged files are removed. A name that is a
// symbolic link stays one: the file it leads to takes the new content. Returns ""
// on success, or the failure's text naming the file; when a name holds its new
// file all the same (`changed`, when given, is then set), the text says which
// file was written and which kept its older content.
std::string PlaceJpkFiles(const std::vector<JpkFileStream*>& files, bool* changed = nullptr);

struct JpkOutputFile {
    std::string path;
    std::string text;  // UTF-8, line ends included
    qz::os::Encoding encoding = qz::os::Encoding::Utf8;
    JpkNumberFields numberFields = {};  // the elements holding numbers, checked before the file is written
};
// Lines joined, each followed by CR LF.
std::string JpkJoinLines(const std::vector<std::string>& lines);
// Writes the files together: each is first written beside its target, then all
// are put in place by PlaceJpkFiles. Returns "" on success, or the failure's text
// naming the file (and what the names hold, when one took its new file all the same).
std::string WriteJpkFiles(const std::vector<JpkOutputFile>& files);

}  // namespace qz::core
