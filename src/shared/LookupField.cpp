#include "shared/LookupField.h"

#include "platform/data/ClientDataSet.h"

namespace qz::shared {

std::string StoredCode(qz::data::ClientDataSet& rows, const std::string& field, std::string_view text) {
    if (text.empty() || !rows.Active()) return {};
    std::string first;
    for (const auto& at : rows.RowsWithText(field, text, true)) {
        std::string code = rows.FieldValueAt(at, field).AsString();
        if (code == text) return code;
        if (first.empty()) first = std::move(code);
    }
    return first;
}

std::string LookupFieldTakes(std::string_view typed, std::string_view stored, std::string_view marked, bool moved) {
    if (!marked.empty() && moved) return std::string(marked);
    if (!stored.empty()) return std::string(stored);
    if (!marked.empty()) return std::string(marked);
    return std::string(typed);
}

}  // namespace qz::shared
