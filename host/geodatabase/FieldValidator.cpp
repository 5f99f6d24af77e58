// HostFieldValidator: corrects a field list, on a copy, into one the bound workspace can
// store: dBASE names of at most 10 letters, digits and underscores, no reserved words, no
// duplicates (ignoring case).
#include "host/com/ComObject.h"
#include "host/geodatabase/Fields.h"
#include "host/geodatabase/Gdal.h"

#include <cctype>

namespace host::geodatabase {

namespace {

// Turns proposed names into storable ones by running each field through a fixed chain: replace
// characters, avoid a leading digit, avoid these words, shorten, then make unique. Each step works
// on the previous one's output and sets its own bit in the problems mask, so one field can report
// several problems. setWorkspace picks the dBASE or the geodatabase rules and has to come before
// validate; until then the geodatabase rules apply.
const char* const kReservedWords[] = {
    "ADD",    "ALL",    "ALTER",  "AND",      "AS",    "ASC",    "BETWEEN", "BY",
    "CREATE", "DELETE", "DESC",   "DISTINCT", "DROP",  "EXISTS", "FROM",    "GROUP",
    "HAVING", "IN",     "INSERT", "INTO",     "IS",    "LIKE",   "NOT",     "NULL",
    "OR",     "ORDER",  "SELECT", "SET",      "TABLE", "UPDATE", "VALUES",  "WHERE"};

// Compares whole names, so "order" is reserved but "orders" is not.
bool reserved(const std::string& n) {
    for (const char* w : kReservedWords)
        if (detail::equalsIgnoringCase(n, w))
            return true;
    return false;
}

class HostFieldValidator final
    : public host::com::ComObject<host::com::NoModule, IHostFieldValidator> {
public:
    void setWorkspace(IHostWorkspace* ws) override {
        host::com::need(ws);
        dbf_ = ws->workspaceFactoryProgId() == kFolderWorkspaceFactoryProgId;
    }

    Result validate(IHostFields* fields) override {
        Result r;
        r.fixedFields = copyFields(host::com::need(fields));
        std::vector<std::string> taken;
        for (std::int32_t i = 0; i < r.fixedFields->fieldCount(); ++i) {
            auto f = r.fixedFields->field(i);
            // This is the same object that sits in fixedFields, so setName below changes the
            // result list directly.
            auto edit = f.as<IHostFieldEdit>();
            std::string original = f->name();
            std::string name = original;
            std::int32_t problems = 0;
            // Reported only: the field keeps its blob type in the corrected list.
            if (dbf_ && f->type() == FieldTypeBlob)
                problems |= FieldNameErrorInvalidType;
            // Object id and geometry fields skip the cleaning but still take part in the duplicate
            // check below.
            if (f->type() != FieldTypeOID && f->type() != FieldTypeGeometry) {
                std::string clean;
                // Works byte by byte. Outside dBASE the bytes from 0x80 up are kept, so UTF-8
                // letters stay whole; for dBASE a two-byte letter becomes two underscores.
                for (char c : name)
                    clean += (std::isalnum(static_cast<unsigned char>(c)) || c == '_' ||
                              (!dbf_ && static_cast<unsigned char>(c) >= 0x80))
                                 ? c
                                 : '_';
                if (clean.empty())
                    clean = "FIELD";
                // "2020" becomes "F2020" for dBASE, where length is scarce, and "F_2020"
                // otherwise.
                if (std::isdigit(static_cast<unsigned char>(clean[0])))
                    clean = (dbf_ ? "F" : "F_") + clean;
                // Tested before the reserved-word step, so an added underscore there does not
                // count as an invalid character.
                if (clean != name)
                    problems |= FieldNameErrorInvalidCharacter;
                if (reserved(clean)) {
                    clean += "_";
                    problems |= FieldNameErrorReservedWord;
                }
                // The longest reserved word has 8 letters, 9 with its underscore, so this cut
                // never turns a name back into a reserved word.
                if (dbf_ && clean.size() > 10) {
                    clean = clean.substr(0, 10);
                    problems |= FieldNameErrorTooLong;
                }
                name = clean;
            }
            // Checked last because cleaning and shortening can make different names equal. The
            // earlier field keeps its name and the later one gets a suffix.
            if (isTaken(taken, name)) {
                problems |= FieldNameErrorDuplicate;
                name = unique(taken, name);
            }
            taken.push_back(name);
            if (name != original)
                edit->setName(name);
            if (problems)
                r.errors.push_back({i, problems, original});
        }
        return r;
    }

    // Applies one rule to both kinds of workspace and also keeps dots; it looks for neither
    // reserved words nor existing tables.
    std::string validateTableName(const std::string& name) override {
        std::string clean;
        for (char c : name)
            clean += (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' ||
                      static_cast<unsigned char>(c) >= 0x80)
                         ? c
                         : '_';
        if (clean.empty())
            clean = "table";
        return clean;
    }

private:
    static bool isTaken(const std::vector<std::string>& taken, const std::string& n) {
        for (auto& t : taken)
            if (detail::equalsIgnoringCase(t, n))
                return true;
        return false;
    }
    // Tries _1, _2 and so on until one is free. For dBASE the base is cut to make room within 10
    // characters: a second POPULATION becomes POPULATI_1, and with _10 it would be POPULAT_10.
    std::string unique(const std::vector<std::string>& taken, const std::string& n) const {
        for (int k = 1;; ++k) {
            std::string suffix = "_" + std::to_string(k);
            std::string base = n;
            if (dbf_ && base.size() + suffix.size() > 10)
                base = base.substr(0, 10 - suffix.size());
            if (!isTaken(taken, base + suffix))
                return base + suffix;
        }
    }

    bool dbf_ = false;
};

} // namespace

ComPtr<IHostFieldValidator> createFieldValidator() {
    auto v = host::com::makeObject<HostFieldValidator>();
    return ComPtr<IHostFieldValidator>(v.get());
}

} // namespace host::geodatabase
