#pragma once
// Validation of e-report texts against the official schemas with xmllint, for
// the statement tests and the program's road tests.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "statements/Annex.h"
#include "support/Schemas.h"
#include "support/TempFolder.h"

namespace qz::test::ereport {

namespace fs = std::filesystem;
using qz::statements::Annex;

using qz::test::XsdDir;
// True when the e-report schemas are at hand; otherwise false, and the running
// test notes that its files are not validated.
inline bool HaveSchemas() { return qz::test::HaveXsd("sf_1_2"); }

inline std::string SchemaOf(Annex annex) {
    switch (annex) {
        case Annex::Other: return "JednostkaInnaWZlotych(1)_v1-2.xsd";
        case Annex::Micro: return "JednostkaMikroWZlotych(1)_v1-2.xsd";
        case Annex::Small: return "JednostkaMalaWZlotych(1)_v1-2.xsd";
        case Annex::NonProfit: break;
    }
    return "JednostkaOpWZlotych(1)_v1-2.xsd";
}

inline std::string ReadFile(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// For each text: "" when xmllint accepts it against the annex's schema, else
// its report. One run of xmllint checks them all (compiling the schema is the
// slow part).
inline std::vector<std::string> ValidateAll(Annex annex, const std::vector<std::string>& xmls) {
    qz::test::TempFolder tmp;
    std::string files;
    for (std::size_t i = 0; i < xmls.size(); ++i) {
        const fs::path file = tmp / ("report" + std::to_string(i) + ".xml");
        std::ofstream(file, std::ios::binary) << xmls[i];
        files += " \"" + file.string() + "\"";
    }
    const fs::path log = tmp / "lint.txt";
    const std::string cmd = "xmllint --nonet --noout --schema \"" + XsdDir() + "/sf_1_2/" + SchemaOf(annex) + "\"" +
                            files + " >\"" + log.string() + "\" 2>&1";
    const int rc = std::system(cmd.c_str());
    const std::string out = ReadFile(log);
    std::vector<std::string> results;
    for (std::size_t i = 0; i < xmls.size(); ++i) {
        const std::string file = (tmp / ("report" + std::to_string(i) + ".xml")).string();
        const bool valid = out.find(file + " validates") != std::string::npos;
        results.push_back(valid ? "" : "rc " + std::to_string(rc) + ": " + out);
    }
    return results;
}
inline std::string Validate(Annex annex, const std::string& xml) { return ValidateAll(annex, {xml}).front(); }

}  // namespace qz::test::ereport
