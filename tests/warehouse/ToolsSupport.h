#pragma once
// Helpers of the warehouse tools tests: a message port that records every box
// and answers the Yes/No ones from a queue, the year tables written row by row,
// and a file read whole.
#include <deque>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/db/Table.h"
#include "platform/ui/MessagePort.h"
#include "warehouse/WarehouseTables.h"

namespace qz::test {

class RecordingMessages : public qz::ui::MessagePort {
public:
    RecordingMessages() : previous_(&qz::ui::Messages()) { qz::ui::SetMessagePort(this); }
    ~RecordingMessages() override { qz::ui::SetMessagePort(nullptr); }
    bool Show(qz::ui::MessageKind kind, const std::string& caption, const std::string& text) override {
        shown.push_back({kind, caption, text, true});
        if (!qz::ui::IsQuestion(kind)) return true;
        if (answers.empty()) return true;
        const bool a = answers.front();
        answers.pop_front();
        shown.back().answer = a;
        return a;
    }
    int Count(const std::string& fragment) const {
        int n = 0;
        for (const auto& m : shown)
            if (m.caption.find(fragment) != std::string::npos || m.text.find(fragment) != std::string::npos) ++n;
        return n;
    }
    std::string All() const {
        std::string s;
        for (const auto& m : shown) s += "[" + m.caption + "] " + m.text + "\n";
        return s;
    }
    std::vector<qz::ui::ShownMessage> shown;
    std::deque<bool> answers;

private:
    qz::ui::MessagePort* previous_;
};

using Row = std::map<std::string, qz::db::Value>;

// Creates the warehouse table in the folder (replacing it) with the rows.
inline void WriteTable(const std::string& folder, const char* file, const std::vector<Row>& rows) {
    qz::db::Table::Delete(folder, file);
    qz::db::Table::Create(folder, qz::warehouse::WarehouseLayout(file));
    qz::db::Table t;
    t.Open(folder, file);
    for (const Row& r : rows) {
        t.Append();
        for (const auto& [f, v] : r) t.SetField(f, v);
        t.Post();
    }
}

inline std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace qz::test
