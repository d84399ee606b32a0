#pragma once
// The official XSD schemas beside the checkout (../shared/xsd, or the folder
// QZ_XSD_DIR of the environment names) and the validation of written files
// against them with xmllint. A checkout without the folder runs every other
// check of a test; only the validation is left out, and the running test
// records why (a test property and a note in its output).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace qz::test {

inline std::string XsdDir() {
    const char* env = std::getenv("QZ_XSD_DIR");
    return env && *env ? env : QZ_XSD_DIR;
}

// Records on the running test that a file of it was not validated, and why.
inline void NoteUnvalidated(const std::string& why) {
    ::testing::Test::RecordProperty("unvalidated", why);
    std::printf("[   NOTE   ] not validated: %s\n", why.c_str());
    std::fflush(stdout);
}

// True when the schema folder `sub` ("jpk_kr1") is at hand; otherwise false, and
// the running test notes that its files are not validated.
inline bool HaveXsd(const std::string& sub) {
    if (std::filesystem::exists(XsdDir() + "/" + sub)) return true;
    NoteUnvalidated("no schema folder " + XsdDir() + "/" + sub + " (set QZ_XSD_DIR)");
    return false;
}

// xmllint of a file against a schema file: "" when it validates, else its exit
// code and report.
inline std::string RunXmllint(const std::string& xsd, const std::string& file) {
    const std::string log = file + ".lint";
    const std::string cmd = "xmllint --nonet --noout --schema \"" + xsd + "\" \"" + file + "\" >\"" + log + "\" 2>&1";
    const int rc = std::system(cmd.c_str());
    std::ifstream in(log, std::ios::binary);
    const std::string out((std::istreambuf_iterator<char>(in)), {});
    in.close();
    std::filesystem::remove(log);
    return rc == 0 ? "" : "rc " + std::to_string(rc) + ": " + out;
}

// The file against `sub/schema`: "" when it validates or when the schema folder is
// not at hand (the test then notes why), else xmllint's exit code and report.
inline std::string ValidateAgainstXsd(const std::string& sub, const std::string& schema, const std::string& file) {
    if (!HaveXsd(sub)) return "";
    return RunXmllint(XsdDir() + "/" + sub + "/" + schema, file);
}

}  // namespace qz::test
