// The model's error boxes: OK only, no title, "<procedure> - <step> - <description>"
// (or without the step for the procedures that number none).
#pragma once

#include <exception>
#include <string>

namespace kolt {

// The description of the exception being handled (host::Error's own text, or a plain one).
std::string CurrentErrorDescription();

// Call inside a catch block. ShowError has the front end's contract: the prefix names the
// procedure and ends in " - ", and the box reads prefix, step, " - ", description.
void ShowError(const std::string& prefix, int step);
// "<procedure> - <description>", for the procedures that number no steps.
void ShowErrorNoStep(const char* procedure);

} // namespace kolt
