// The host's printers: PostScript into files (a sheet a file, EPS for ".eps") and CUPS
// queues (a PostScript job sent when the sheet is finished, or written to a file when one
// was named). The current printer is the user's saved choice, else the CUPS default queue,
// else the file printer.
#pragma once

#include "host/carto/Printer.h"

#include <string>
#include <vector>

namespace host::output {

// Paper forms the set-up dialog offers (portrait sizes in inches).
struct PaperForm {
    std::string name;
    double width, height;
};
const std::vector<PaperForm>& paperForms();

// Sets a printer's paper to a form (a paper of this library; others are left alone).
void setPaperForm(IHostPaper* paper, const PaperForm& form);

// The name of the file printer among the choices.
inline constexpr const char* FilePrinterName = "PostScript File";

ComPtr<IHostPrinter> createPostScriptFilePrinter();
// A printer for a CUPS queue; its paper and resolution come from the queue's options.
ComPtr<IHostPrinter> createCupsPrinter(const std::string& queue);

// The CUPS queues (none when no scheduler answers), the default first.
std::vector<std::string> cupsQueues();
// The choices of the set-up dialog: the CUPS queues, then the file printer.
std::vector<std::string> printerChoices();
// The printer of a choice (a queue or FilePrinterName); null for an unknown one.
ComPtr<IHostPrinter> createPrinter(const std::string& choice);
// The choice a printer stands for.
std::string printerChoice(IHostPrinter* printer);

// The saved choice when it still exists, else the default queue, else the file printer.
ComPtr<IHostPrinter> currentPrinter();
// Keeps the choice in the settings store for the next start.
void rememberPrinter(IHostPrinter* printer);

} // namespace host::output
