// GUID text: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case hex when printed, either
// case when read.
#pragma once

#include "host/com/ComBase.h"

#include <optional>
#include <string>
#include <string_view>

namespace host::com {

std::string guidToString(REFGUID g);
// Exactly the braced form (38 characters); anything else is nothing.
std::optional<GUID> parseGuid(std::string_view text);
// A fresh random identifier (version 4).
GUID newGuid();

struct Guid {
    static std::optional<GUID> parse(std::string_view text) { return parseGuid(text); }
    static std::string toString(REFGUID g) { return guidToString(g); }
};

} // namespace host::com
