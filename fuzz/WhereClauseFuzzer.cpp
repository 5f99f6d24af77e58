// Where clauses: any text parses or fails with host::Error, and a parsed clause evaluates
// against a row of every kind of value.
#include "host/com/Error.h"
#include "host/geodatabase/WhereClause.h"

#include <cctype>
#include <cstdint>
#include <string>

using host::geodatabase::detail::WhereClause;
using host::geodatabase::detail::WhereField;
using host::geodatabase::detail::WhereValue;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    // Upper-cases the name before comparing, so "num" and "Num" both find field 0. The index in
    // each WhereField is the number the matches callback below switches on, so the two lists must
    // agree; a name outside the five gives nullopt.
    auto resolve = [](const std::string& name) -> std::optional<WhereField> {
        std::string u;
        for (char c : name)
            u += char(std::toupper(static_cast<unsigned char>(c)));
        if (u == "NUM")
            return WhereField{0, true};
        if (u == "NAME")
            return WhereField{1, false};
        if (u == "BIG")
            return WhereField{2, true};
        if (u == "DAY")
            return WhereField{3, true, true};
        if (u == "EMPTY")
            return WhereField{4, true};
        return std::nullopt;
    };
    try {
        // Parsing and evaluation share one try block: a host::Error from either ends the input
        // normally, while another exception would escape and count as a crash.
        auto clause = WhereClause::parse(text, resolve);
        clause.matches([](int i) {
            switch (i) {
            case 0:
                return WhereValue::of(12.5);
            case 1:
                return WhereValue::of(std::string_view("O'Brien"));
            case 2:
                // This is 2^53 + 1, which a double cannot hold: converted, it becomes
                // 9007199254740992, so integer and floating comparisons can differ here.
                return WhereValue::ofInteger(9007199254740993);
            case 3:
                return WhereValue::of(43831.0);
            default:
                return WhereValue::null();
            }
        });
    } catch (const host::Error&) {
    }
    return 0;
}
