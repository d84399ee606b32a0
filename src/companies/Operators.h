#pragma once
// The operators of the bookkeeping program and their passwords: the table
// "Operator.db" in the system folder, its creation and the conversion of older
// tables, the login check and the password change.
//
// Passwords are kept only as salted PBKDF2-HMAC-SHA256 hashes ("pbkdf2-sha256$
// iterations$salt$hash", hex), compared by hash and never shown. There is no
// built-in password: a new installation (the table just created, or no operator
// with a password) asks the administrator "00" to set one before the first login,
// and an operator without a password is never let in.
#include <optional>
#include <string>
#include <vector>

#include "platform/db/TableDef.h"

namespace qz::companies {

inline constexpr const char* OperatorFile = "Operator.db";
inline constexpr const char* OldOperatorFile = "Oper7.db";
inline constexpr const char* AdministratorCode = "00";
inline constexpr int PasswordMaxLength = 10;

// Operator.db: OPRSYMB A2 (key), OPRNAZWA A35, OPRHASH A160 (empty = no password).
const qz::db::TableDef& OperatorLayout();

// Salted slow hash of a password, and its check (constant-time comparison).
std::string HashPassword(const std::string& password);
// The iterations a new hash takes (100000 unless set; for tests that hash many
// times). A stored hash keeps its own count, so every hash verifies whatever is set
// now. Returns the count it replaces.
int SetPasswordHashIterations(int iterations);
bool VerifyPassword(const std::string& password, const std::string& stored);
bool IsPasswordHash(const std::string& stored);

struct OperatorRow {
    std::string code;  // OPRSYMB
    std::string name;  // OPRNAZWA
    std::string hash;  // OPRHASH, empty when no password is set
};

// What preparing the table found and did.
struct OperatorTableState {
    bool created = false;          // Operator.db had to be created
    bool migratedOld = false;      // the operators of Oper7.db were copied in
    bool convertedClear = false;   // an Operator.db with clear passwords was converted to hashes
    bool openFailed = false;       // the table cannot be opened: only ending the login remains
    bool newInstallation = false;  // created now, or no operator has a password yet
    std::vector<OperatorRow> operators;  // in key order
};

// The login dialog's start: creates Operator.db when missing (copying Oper7.db,
// which is then deleted, or writing the operators "00" ADMINISTRATOR and "01"
// OPERATOR 01 without passwords), converts a table with clear passwords to
// hashes, and reads the operators. Failures are reported as the login reports them.
OperatorTableState PrepareOperatorTable(const std::string& systemFolder);

// The operators in key order (nothing when the table cannot be read).
std::vector<OperatorRow> ReadOperators(const std::string& systemFolder);

// The login check of one attempt.
enum class LoginCheck { EmptyPassword, Accepted, WrongPassword, NoPasswordSet, UnknownOperator };
LoginCheck CheckLogin(const std::vector<OperatorRow>& operators, const std::string& code, const std::string& typed);

// The acceptance of the login dialog: the check, its messages and the question
// after a wrong password. Stay keeps the dialog open (EmptyPassword, or a wrong
// password answered Yes; `clearBox` tells whether the box is emptied).
enum class LoginStep { Stay, CloseConfirmed, CloseUnconfirmed };
LoginStep AcceptLogin(const std::vector<OperatorRow>& operators, const std::string& code, const std::string& typed,
                      bool* clearBox);

// Password change of one operator. The old password is asked unless this is a new
// installation (or the operator has none yet); the new one is given twice.
enum class PasswordChange { Saved, EmptyNew, Mismatch, WrongOld, Failed };
PasswordChange CheckPasswordChange(const OperatorRow& op, bool newInstallation, const std::string& oldPassword,
                                   const std::string& newPassword, const std::string& repeated);
// Shows the message of a refused change.
void ReportPasswordChange(PasswordChange verdict);
// Stores the new password's hash; DbError on failure.
void StorePassword(const std::string& systemFolder, const std::string& code, const std::string& newPassword);
// Whole road: check, message or store. Returns the verdict.
PasswordChange ChangePassword(const std::string& systemFolder, const OperatorRow& op, bool newInstallation,
                              const std::string& oldPassword, const std::string& newPassword,
                              const std::string& repeated);

// True when a password is empty or blanks only.
bool IsBlankPassword(const std::string& password);

}  // namespace qz::companies
