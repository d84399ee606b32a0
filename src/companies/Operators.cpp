/*
 * Turns an operator table into a list of codes, names and password hashes, then checks logins and
 * password changes against that list. PrepareOperatorTable runs first: it builds a missing table
 * beside its final name, converts a table that has no OPRHASH column, and ends by handing out the
 * rows through ReadOperators. CheckLogin and CheckPasswordChange decide on those rows in memory
 * without touching the disk, while AcceptLogin and ChangePassword wrap them with the message
 * boxes. StorePassword writes to the table alone, so rows read earlier keep the previous hash
 * until they are read again. An empty hash means "no password set" throughout.
 */
#include "companies/Operators.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <filesystem>
#include <stdexcept>

#include "core/WorkingContext.h"
#include "platform/db/Table.h"
#include "platform/db/TableAside.h"
#include "platform/db/TableInstall.h"
#include "platform/os/Paths.h"
#include "platform/os/Text.h"

namespace qz::companies {

using qz::db::Table;
using qz::db::Value;

namespace {

// Used by HashPassword alone; changing it has no effect on the hashes already stored.
int gIterations = 100000;
constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;
constexpr const char* kScheme = "pbkdf2-sha256";

// Writes the high half of each byte first, so the byte 63 becomes "3f"; Unhex relies on that
// order.
std::string Hex(const unsigned char* p, std::size_t n) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    s.reserve(n * 2);
    for (std::size_t i = 0; i < n; ++i) {
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

// The reverse of Hex, taking small and capital letters. On a bad digit it returns false with the
// bytes decoded so far still in `out`, so the result must be tested before `out` is used. Empty
// text is valid and gives no bytes, which is why VerifyPassword tests for an empty hash itself.
bool Unhex(const std::string& s, std::vector<unsigned char>& out) {
    if (s.size() % 2) return false;
    out.clear();
    auto val = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < s.size(); i += 2) {
        const int h = val(s[i]), l = val(s[i + 1]);
        if (h < 0 || l < 0) return false;
        // For "3f" h is 3 and l is 15, giving 3 * 16 + 15 = 63.
        out.push_back(static_cast<unsigned char>(h * 16 + l));
    }
    return true;
}

// Empty parts are kept: "a$$b" gives three parts and empty text gives one empty part. The tests
// for exactly four parts depend on this, since a missing salt still counts as a part.
std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const auto p = s.find(sep, start);
        parts.push_back(s.substr(start, p == std::string::npos ? std::string::npos : p - start));
        if (p == std::string::npos) break;
        start = p + 1;
    }
    return parts;
}

// Shared by hashing and checking, so both derive the same bytes from the same password, salt and
// count. The password is used exactly as given: any change to capitals has to happen before the
// call. OpenSSL returns 1 on success, and `out` must have room for outLen bytes.
bool Derive(const std::string& password, const std::vector<unsigned char>& salt, int iterations,
            unsigned char* out, int outLen) {
    return PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                             static_cast<int>(salt.size()), iterations, EVP_sha256(), outLen, out) == 1;
}

void WarnBox(const std::string& text) { qz::core::ShowWarning("Uwaga !", text); }

// The hash a clear password of an older table becomes. The login box turns every
// typed character into a capital, so a clear password is taken in capitals: one
// stored in small letters could otherwise never be typed again.
std::string HashOfClear(const std::string& clear) {
    // A blank password becomes an empty hash instead of the hash of blanks, so CheckLogin answers
    // NoPasswordSet for that operator.
    if (IsBlankPassword(clear)) return {};
    return HashPassword(qz::os::UpperCase(clear));
}

// Rows of an older operator table, read by field name as text.
struct OldOperator {
    std::string code, name, clear;
};
// Serves both Oper7.db and an Operator.db with clear passwords. A column the table lacks has a
// negative index and is read as empty text; a failure to open or read goes on to the caller.
std::vector<OldOperator> ReadOld(const std::string& folder, const std::string& file) {
    std::vector<OldOperator> rows;
    Table t;
    t.Open(folder, file);
    const int iS = t.FieldIndex("OPRSYMB"), iN = t.FieldIndex("OPRNAZWA"), iP = t.FieldIndex("OPRPASW");
    t.ForEachRow([&](const std::vector<Value>& v) {
        rows.push_back({iS >= 0 ? v[iS].AsString() : "", iN >= 0 ? v[iN].AsString() : "",
                        iP >= 0 ? v[iP].AsString() : ""});
    });
    return rows;
}

// Adds one row and posts it. `hash` must already be a hash or empty, because nothing here converts
// a clear password.
void AppendOperator(Table& t, const std::string& code, const std::string& name, const std::string& hash) {
    t.Append();
    t.SetField("OPRSYMB", Value(code));
    t.SetField("OPRNAZWA", Value(name));
    t.SetField("OPRHASH", Value(hash));
    try {
        t.Post();
    } catch (...) {
        // The half-made row is given up before the error goes on, so the table is not left in the
        // middle of an append.
        t.Cancel();
        throw;
    }
}

// Rewrites an Operator.db whose passwords are in the clear into the hashed layout:
// written beside it and renamed over it when complete.
// Rebuilds the table of clear passwords with their hashes, beside it, and puts it
// over the table it was read from only when whole. False, with the failed write
// told, when it cannot be written: the old table then stays as it was, and the next
// start converts it again. A table that cannot be read throws.
bool ConvertClearTable(const std::string& folder) {
    // Taken before the rows are read and handed to the build below, so that the build knows which
    // file the rows came from.
    const qz::db::TableFileAtName read = qz::db::TableFileAtName::Of(folder, OperatorFile);
    // Outside the try on purpose of the contract above: a read failure reaches
    // PrepareOperatorTable, which reports it as a failed opening, while a failed write is reported
    // here.
    const auto rows = ReadOld(folder, OperatorFile);
    try {
        qz::db::TableBuiltAside built(folder, OperatorLayout(), read);
        Table& t = built.Rows();
        // The code is the primary key of the new table, so when a code occurs twice the first row
        // is kept and later ones are skipped.
        for (const auto& r : rows)
            if (!t.FindKey({Value(r.code)})) AppendOperator(t, r.code, r.name, HashOfClear(r.clear));
        built.Install();
    } catch (const std::exception& e) {
        WarnBox(std::string(e.what()) + "\r\rProblem podczas próby zapisu zbioru : " + OperatorFile +
                "\r\rProgram zostanie zatrzymany.");
        return false;
    }
    return true;
}

}  // namespace

// Built once, at the first call, and shared by reference afterwards.
const qz::db::TableDef& OperatorLayout() {
    static const qz::db::TableDef def = [] {
        qz::db::TableDef d;
        d.fileName = OperatorFile;
        // A hash made with the default count takes 13 + 1 + 6 + 1 + 32 + 1 + 64 = 118 characters,
        // which fits the 160 of OPRHASH. Larger salt or hash sizes must keep to that width, or the
        // stored text could not be verified.
        d.fields = {qz::db::A("OPRSYMB", 2), qz::db::A("OPRNAZWA", 35), qz::db::A("OPRHASH", 160)};
        d.primaryKey = {"OPRSYMB"};
        return d;
    }();
    return def;
}

int SetPasswordHashIterations(int iterations) {
    const int previous = gIterations;
    gIterations = iterations;
    return previous;
}

// Each call draws a new salt, so hashing one password twice gives different texts; compare through
// VerifyPassword, not by equality. Throws when random bytes or the derivation fail, so no partial
// hash is returned.
std::string HashPassword(const std::string& password) {
    std::vector<unsigned char> salt(kSaltBytes);
    if (RAND_bytes(salt.data(), kSaltBytes) != 1) throw std::runtime_error("Brak źródła liczb losowych.");
    unsigned char out[kHashBytes];
    if (!Derive(password, salt, gIterations, out, kHashBytes)) throw std::runtime_error("Błąd funkcji skrótu hasła.");
    // VerifyPassword reads the parts by position: scheme, count, salt, hash. Neither the digits
    // nor the hex text can contain the "$" that separates them.
    return std::string(kScheme) + "$" + std::to_string(gIterations) + "$" + Hex(salt.data(), salt.size()) + "$" +
           Hex(out, kHashBytes);
}

// Looks at the shape alone, four parts and the scheme name; the count and the hex digits are not
// examined.
bool IsPasswordHash(const std::string& stored) {
    const auto parts = Split(stored, '$');
    return parts.size() == 4 && parts[0] == kScheme;
}

// Repeats the derivation with the salt and count found in `stored` and compares the bytes. Text
// that is not in the expected form gives false, not an exception.
bool VerifyPassword(const std::string& password, const std::string& stored) {
    const auto parts = Split(stored, '$');
    if (parts.size() != 4 || parts[0] != kScheme) return false;
    int iterations = 0;
    try {
        // Throws when the part does not start with a number or the number does not fit an int;
        // both count as a failed check.
        iterations = std::stoi(parts[1]);
    } catch (...) {
        return false;
    }
    std::vector<unsigned char> salt, expected;
    // The length to derive comes from the stored text, so it is held to 1 to 64 bytes before a
    // buffer of that size is made.
    if (iterations < 1 || !Unhex(parts[2], salt) || !Unhex(parts[3], expected) || expected.empty() ||
        expected.size() > 64)
        return false;
    std::vector<unsigned char> got(expected.size());
    if (!Derive(password, salt, iterations, got.data(), static_cast<int>(got.size()))) return false;
    return CRYPTO_memcmp(got.data(), expected.data(), got.size()) == 0;
}

// Only the space character counts as blank; a tab makes the password non-blank.
bool IsBlankPassword(const std::string& password) { return password.find_first_not_of(' ') == std::string::npos; }

std::vector<OperatorRow> ReadOperators(const std::string& systemFolder) {
    std::vector<OperatorRow> rows;
    try {
        Table t;
        t.Open(systemFolder, OperatorFile);
        const int iS = t.FieldIndex("OPRSYMB"), iN = t.FieldIndex("OPRNAZWA"), iH = t.FieldIndex("OPRHASH");
        // Without OPRHASH the table still has the clear layout, and its passwords are not handed
        // out as if they were hashes.
        if (iH < 0) return rows;
        t.ForEachRow([&](const std::vector<Value>& v) {
            rows.push_back({v[iS].AsString(), v[iN].AsString(), v[iH].AsString()});
        });
    } catch (const qz::db::DbError&) {
        // Rows gathered before the failure are dropped, so callers get the full list or nothing.
        rows.clear();
    }
    return rows;
}

// Works in three steps: create, convert, read. A failed creation only warns here; the opening that
// follows then decides whether openFailed is set.
OperatorTableState PrepareOperatorTable(const std::string& folder) {
    OperatorTableState st;
    if (!Table::Exists(folder, OperatorFile)) {
        // Built whole beside its name and only then given it: an interrupted start
        // leaves no table without operators, and the old table goes only once the
        // new one is in place.
        try {
            const bool fromOld = Table::Exists(folder, OldOperatorFile);
            const auto old = fromOld ? ReadOld(folder, OldOperatorFile) : std::vector<OldOperator>{};
            // The callback returns how many rows it wrote, not counting repeated codes that were
            // skipped.
            st.created = qz::db::BuildTableAside(folder, OperatorLayout(), [&](Table& t) {
                std::int64_t rows = 0;
                if (!fromOld) {
                    AppendOperator(t, "00", "ADMINISTRATOR", "");
                    AppendOperator(t, "01", "OPERATOR 01", "");
                    return std::int64_t(2);
                }
                for (const auto& r : old)
                    if (!t.FindKey({Value(r.code)})) {
                        AppendOperator(t, r.code, r.name, HashOfClear(r.clear));
                        ++rows;
                    }
                return rows;
            });
            if (st.created && fromOld) {
                st.migratedOld = true;
                // A failed delete is only a warning: Operator.db is in place by now, and the next
                // start finds it and does not look at the old file.
                try {
                    Table::Delete(folder, OldOperatorFile);
                } catch (const std::exception& e) {
                    WarnBox(std::string(e.what()) +
                            "\r\rWystąpił błąd przy próbie usunięcia nieaktualnego pliku : " + OldOperatorFile);
                }
            }
        } catch (const std::exception& e) {
            WarnBox(std::string(e.what()) + "\r\rProblem podczas próby zapisu zbioru : " + OperatorFile);
        }
    }
    try {
        {
            Table t;
            t.Open(folder, OperatorFile);
            if (t.FieldIndex("OPRHASH") < 0) {
                // Closed first because the conversion puts a new file over this same name.
                t.Close();
                if (!ConvertClearTable(folder)) {
                    // ConvertClearTable has already shown its message, so only the flag is set.
                    st.openFailed = true;
                    return st;
                }
                st.convertedClear = true;
            }
        }
        // Opened again because ReadOperators turns a database error into an empty list; a table
        // that cannot be opened has to be noticed here.
        Table t;
        t.Open(folder, OperatorFile);
    } catch (const std::exception& e) {
        st.openFailed = true;
        WarnBox(std::string(e.what()) + "\r\rProblem podczas próby otwarcia zbioru : " + OperatorFile +
                "\rIstnieje kolizja z innym uruchomionym programem.\r"
                "Zamknij inne programy spróbuj uruchomić je w innej kolejności.\r\rProgram zostanie zatrzymany.");
        return st;
    }
    st.operators = ReadOperators(folder);
    bool anyPassword = false;
    for (const auto& o : st.operators) anyPassword = anyPassword || !o.hash.empty();
    st.newInstallation = st.created || !anyPassword;
    return st;
}

// Codes must match exactly, and the first matching row decides. `typed` is checked as it stands,
// so the caller supplies the capitals that converted passwords were hashed in.
LoginCheck CheckLogin(const std::vector<OperatorRow>& operators, const std::string& code, const std::string& typed) {
    if (typed.empty()) return LoginCheck::EmptyPassword;
    for (const auto& o : operators) {
        if (o.code != code) continue;
        if (o.hash.empty()) return LoginCheck::NoPasswordSet;
        return VerifyPassword(typed, o.hash) ? LoginCheck::Accepted : LoginCheck::WrongPassword;
    }
    return LoginCheck::UnknownOperator;
}

LoginStep AcceptLogin(const std::vector<OperatorRow>& operators, const std::string& code, const std::string& typed,
                      bool* clearBox) {
    // Reset on every call, so a value from an earlier attempt does not linger; callers may pass
    // null.
    if (clearBox) *clearBox = false;
    switch (CheckLogin(operators, code, typed)) {
        case LoginCheck::EmptyPassword:
            WarnBox(" Wprowadź hasło użytkownika ");
            return LoginStep::Stay;
        case LoginCheck::Accepted:
            return LoginStep::CloseConfirmed;
        case LoginCheck::NoPasswordSet:
            // Never let in with whatever is typed: the administrator sets the password first.
            WarnBox("Operator " + code +
                    " nie ma ustawionego hasła.\rHasło ustawia administrator (operator 00) poleceniem \"Zmiana hasła\".");
            if (clearBox) *clearBox = true;
            return LoginStep::Stay;
        case LoginCheck::WrongPassword:
        // A wrong password and an unknown code lead to the same question, so the message does not
        // tell them apart.
        case LoginCheck::UnknownOperator:
            break;
    }
    if (qz::core::AskWarning("Uwaga !", "Uwaga błędne hasło.\rCzy chcesz powtórzyć wprowadzenie hasła ?")) {
        if (clearBox) *clearBox = true;
        return LoginStep::Stay;
    }
    return LoginStep::CloseUnconfirmed;
}

// Decides without storing: Saved here means that the change may go ahead. The old password is
// tested first, so WrongOld is returned even when the new one is also blank or mistyped.
PasswordChange CheckPasswordChange(const OperatorRow& op, bool newInstallation, const std::string& oldPassword,
                                   const std::string& newPassword, const std::string& repeated) {
    if (!newInstallation && !op.hash.empty() && !VerifyPassword(oldPassword, op.hash)) return PasswordChange::WrongOld;
    if (IsBlankPassword(newPassword)) return PasswordChange::EmptyNew;
    if (newPassword != repeated) return PasswordChange::Mismatch;
    return PasswordChange::Saved;
}

void ReportPasswordChange(PasswordChange verdict) {
    switch (verdict) {
        case PasswordChange::EmptyNew:
            WarnBox("Hasło użytkownika nie może być puste ani \rskładać się tylko ze znaków spacji.\r"
                    "Wprowadź hasło ponownie. ");
            break;
        case PasswordChange::Mismatch:
            WarnBox("Powtórzone hasło różni się od nowego hasła.\rWprowadź hasło ponownie. ");
            break;
        case PasswordChange::WrongOld:
            WarnBox("Uwaga błędne dotychczasowe hasło.\rWprowadź hasło ponownie. ");
            break;
        // Saved needs no message, and ChangePassword reports Failed itself with the error text.
        default:
            break;
    }
}

void StorePassword(const std::string& systemFolder, const std::string& code, const std::string& newPassword) {
    // Hashed before the table is opened, so a failure here leaves the table untouched and the slow
    // work is not done with a row in edit.
    const std::string hash = HashPassword(newPassword);
    Table t;
    t.Open(systemFolder, OperatorFile);
    if (!t.FindKey({Value(code)})) throw qz::db::DbError("Brak operatora " + code + " w zbiorze " + OperatorFile);
    t.Edit();
    t.SetField("OPRHASH", Value(hash));
    try {
        t.Post();
    } catch (...) {
        t.Cancel();
        throw;
    }
}

PasswordChange ChangePassword(const std::string& systemFolder, const OperatorRow& op, bool newInstallation,
                              const std::string& oldPassword, const std::string& newPassword,
                              const std::string& repeated) {
    const PasswordChange v = CheckPasswordChange(op, newInstallation, oldPassword, newPassword, repeated);
    if (v != PasswordChange::Saved) {
        ReportPasswordChange(v);
        return v;
    }
    // Covers a failed hash as well as a failed write; both are told as a write problem and
    // returned as Failed.
    try {
        StorePassword(systemFolder, op.code, newPassword);
    } catch (const std::exception& e) {
        WarnBox(std::string(e.what()) + "\r\rProblem podczas próby zapisu zbioru : " + OperatorFile);
        return PasswordChange::Failed;
    }
    return v;
}

}  // namespace qz::companies
