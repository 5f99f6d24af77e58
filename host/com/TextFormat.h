// The fixed-format texts the system stores: numbers with "." and no grouping when written,
// dates as "mm/dd/yyyy".
#pragma once

#include "host/com/ComBase.h"

#include <optional>
#include <string>
#include <string_view>

namespace host::com {

// Text → number in the one fixed format: optional spaces, sign, digits with "," grouping,
// "." decimal point, exponent (no "&H" hexadecimal). Nothing when the text is not a number,
// nor when its value lies outside the double range ("1e400").
std::optional<double> parseNumber(std::string_view text);
bool isNumericText(std::string_view text);
// The number at the start of the text, spaces ignored, 0 when there is none ("12abc" → 12);
// this one reads "&H" hexadecimal ("&HFF" → 255).
double leadingNumber(std::string_view text);
// Shortest text with at most 15 significant digits: "12", "12.5", "0.1", "1E+20", "1E-05".
std::string formatNumber(double d);
// A text that reads back as the same double: formatNumber's when that one does, else the
// shortest that does (up to 17 significant digits): 1234567890123456 → "1234567890123456".
std::string formatNumberExact(double d);
// A Single's text: at most 7 significant digits.
std::string formatSingle(float f);

// Date texts. The pattern knows d, dd, m, mm, mmm (the locale's month abbreviation), mmmm,
// yy, yyyy, h, hh, nn, ss and AM/PM; anything else is copied.
std::string formatDate(DATE d, std::string_view pattern);
// The general form: "m/d/yyyy", with " h:nn:ss AM/PM" when there is a time of day.
std::string formatDateGeneral(DATE d);
// Reads "mm/dd/yyyy" (month first, always), optionally followed by a time "h:nn[:ss] [AM|PM]",
// or "yyyy-mm-dd". Throws DISP_E_TYPEMISMATCH for anything else.
DATE parseDate(std::string_view text);
std::optional<DATE> tryParseDate(std::string_view text);
// Calendar parts to a date and back (days since 30 December 1899).
DATE makeDate(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
struct DateParts {
    int year, month, day, hour, minute, second;
};
DateParts splitDate(DATE d);

} // namespace host::com
