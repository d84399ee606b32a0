// The fields of a dataset: declared in code, taken from a table or a packet, and
// found by name.
#include "platform/data/Internal.h"
#include "platform/os/Text.h"

namespace qz::data {

// The new field's index is its position in fields_, so it is read before the push. Each Field sits
// behind its own pointer, and the returned reference stays valid as more fields are added.
Field& ClientDataSet::AddField(const std::string& name, DataType type, int size) {
    if (Active()) throw DataSetError("Cannot add fields to an open dataset");
    if (FindField(name)) throw DataSetError("Duplicate field name '" + name + "'");
    FieldDefinition d{name, type, size, false, false, false, {}};
    fields_.push_back(std::unique_ptr<Field>(new Field(this, d, static_cast<int>(fields_.size()))));
    return *fields_.back();
}

Field& ClientDataSet::AddCalcField(const std::string& name, DataType type, int size) {
    Field& f = AddField(name, type, size);
    f.def_.calculated = true;
    return f;
}

void ClientDataSet::DefineFrom(const qz::db::TableDef& def) {
    if (Active()) throw DataSetError("Cannot change fields of an open dataset");
    std::vector<FieldDefinition> defs;
    for (const auto& fd : def.fields) defs.push_back(FromTableField(fd));
    Cursor::ReplaceStoredFields(*this, std::move(defs));
}

// Rebuilds the list in the order of defs but reuses a Field whose name matches, so pointers to it
// and handlers set on it survive. A stored field missing from defs is destroyed on return. With A
// and calculated C declared, and defs B and A, the result is B 0, A 1, C 2.
void ClientDataSet::Cursor::ReplaceStoredFields(ClientDataSet& ds, std::vector<FieldDefinition> defs) {
    auto& fields = ds.fields_;
    std::vector<std::unique_ptr<Field>> old = std::move(fields);
    fields.clear();
    for (auto& d : defs) {
        std::unique_ptr<Field> f;
        // A taken entry becomes null in old, hence the test of o before its use here and below.
        for (auto& o : old)
            if (o && !o->Calculated() && qz::os::EqualNoCase(o->FieldName(), d.name)) { f = std::move(o); break; }
        if (f) {
            // The label and read-only mark set in code win over the incoming definition; name,
            // type and size come from the new one.
            d.displayLabel = f->def_.displayLabel;
            d.readOnly = f->def_.readOnly;
            f->def_ = std::move(d);
        } else {
            f.reset(new Field(&ds, std::move(d), 0));
        }
        fields.push_back(std::move(f));
    }
    // Calculated fields declared in code follow, in their order.
    for (auto& o : old)
        if (o && o->Calculated()) fields.push_back(std::move(o));
    // New fields were made with index 0 and kept ones hold their former index, so all are numbered
    // again once the order is final.
    for (std::size_t i = 0; i < fields.size(); ++i) fields[i]->index_ = static_cast<int>(i);
}

std::vector<FieldDefinition> ClientDataSet::Cursor::Definitions(const ClientDataSet& ds) {
    std::vector<FieldDefinition> defs;
    defs.reserve(ds.fields_.size());
    for (const auto& f : ds.fields_) defs.push_back(f->def_);
    return defs;
}

void ClientDataSet::ClearFields() {
    if (Active()) throw DataSetError("Cannot change fields of an open dataset");
    fields_.clear();
}

Field& ClientDataSet::Fields(int i) { return *fields_.at(i); }
const Field& ClientDataSet::Fields(int i) const { return *fields_.at(i); }

Field* ClientDataSet::FindField(std::string_view name) {
    // Names are mostly written as declared: an exact match first, then regardless of case.
    for (auto& f : fields_)
        if (f->FieldName() == name) return f.get();
    for (auto& f : fields_)
        if (f->FieldName().size() == name.size() && qz::os::EqualNoCase(f->FieldName(), name)) return f.get();
    return nullptr;
}

Field& ClientDataSet::FieldByName(std::string_view name) {
    if (Field* f = FindField(name)) return *f;
    throw DataSetError(std::string(name_.empty() ? "" : name_ + ": ") + "Field '" + std::string(name) + "' not found");
}

const Field& ClientDataSet::FieldByName(std::string_view name) const {
    // The search alters nothing, so casting const away only lets both overloads share it.
    return const_cast<ClientDataSet*>(this)->FieldByName(name);
}

std::vector<int> ClientDataSet::ResolveFields(const std::string& list) const {
    std::vector<int> out;
    // Indexes come out in the order of the list, which is how Locate and Lookup pair them with
    // values. The first unknown name throws.
    for (const auto& n : SplitNames(list)) out.push_back(FieldByName(n).Index());
    return out;
}

}  // namespace qz::data
