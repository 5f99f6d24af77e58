/*
 * Supplies the PDF kind of page, a cairo PDF surface that streams into the sink.
 */
#include "host/output/HostPdfExporter.h"

#include <cairo-pdf.h>

namespace host::output {

HostPdfCore::HostPdfCore() : ExporterCore("PDF", "HostPdfExporter", priority::pdf, 300) {}

cairo_surface_t* HostPdfCore::openSurface(FileSink& sink, const PageSize& size) {
    // The surface keeps the sink's address and writes until it is finished, so the sink must
    // outlive it.
    cairo_surface_t* s = cairo_pdf_surface_create_for_stream(&FileSink::cairoWrite, &sink,
                                                             size.widthPoints, size.heightPoints);
    cairo_pdf_surface_set_metadata(s, CAIRO_PDF_METADATA_CREATOR, "Plotvane");
    return s;
}

ComPtr<IHostExporter> createPdfExporter() {
    return com::makeObject<HostPdfExporter>();
}

} // namespace host::output
