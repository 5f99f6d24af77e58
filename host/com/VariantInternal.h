// Helpers the VARIANT files share; host_com's own, not part of its face.
#pragma once

#include "host/com/ComBase.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace host::com::detail {

// The size of one element of a scalar type, 0 for a type that has none.
std::size_t elementSize(VARTYPE vt);

// The range of dates a DATE holds.
constexpr double kMinDate = -657434.0;        // 1 January 100
constexpr double kMaxDate = 2958465.99999999; // 31 December 9999, end of day

// The value a VT_BYREF variant points at, as a plain (not owning) variant; false when it
// points at nothing or at a type without a size.
bool dereference(const VARIANT& in, VARIANT& out);

std::string lowered(std::string_view s);
// parseNumber's reading, except that a value past the double range comes back infinite, so a
// conversion can tell an overflow from a text that is no number.
std::optional<double> readNumber(std::string_view text);
std::string_view trim(std::string_view s);

} // namespace host::com::detail
