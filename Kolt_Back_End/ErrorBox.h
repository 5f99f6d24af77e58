// The model's error boxes: OK only, no title, "<procedure> - <step> - <description>"
// (or without the step for the procedures that number none).
#pragma once

#include <exception>
#include <string>

namespace kolt {

// The description of the exception being handled (host::Error's own text, or a plain one).
std::string CurrentErrorDescription();

// Call inside a catch block.
void ShowError(const char* procedure, int step);
void ShowErrorNoStep(const char* procedure);

} // namespace kolt
