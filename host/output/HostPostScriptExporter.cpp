/*
 * Writes a page as PostScript through a cairo stream surface, either encapsulated or plain. A
 * single stored option, the format, decides the rest: the file filter, the surface kind and the
 * EPS flag are worked out from it at each call, so they cannot disagree with one another.
 */
#include "host/output/HostPostScriptExporter.h"

#include "host/com/Error.h"

#include <cairo-ps.h>

namespace host::output {

namespace {
// These values double as indexes into formatFilters(), so the list there must keep the same order.
constexpr std::int32_t encapsulated = 0;
constexpr std::int32_t plain = 1;
} // namespace

HostPostScriptCore::HostPostScriptCore()
    : ExporterCore("EPS", "HostPostScriptExporter", priority::postScript, 300) {
    addOption(setting::format, encapsulated);
}

std::vector<std::string> HostPostScriptCore::formatFilters() const {
    return {"EPS (*.eps)|*.eps", "PostScript (*.ps)|*.ps"};
}

std::string HostPostScriptCore::currentFilter() const {
    return formatFilters()[option(setting::format) == plain ? 1 : 0];
}

SurfaceKind HostPostScriptCore::kind() const {
    return option(setting::format) == plain ? SurfaceKind::postScript : SurfaceKind::eps;
}

// Just the format is checked here; other option names pass.
void HostPostScriptCore::checkOption(const std::string& name, std::int32_t value) const {
    if (name == setting::format && value != encapsulated && value != plain)
        throw host::Error(E_INVALIDARG, source(), "Unknown PostScript format");
}

cairo_surface_t* HostPostScriptCore::openSurface(FileSink& sink, const PageSize& size) {
    cairo_surface_t* s = cairo_ps_surface_create_for_stream(&FileSink::cairoWrite, &sink,
                                                            size.widthPoints, size.heightPoints);
    // Cairo wants the EPS flag set before anything is drawn on the page.
    cairo_ps_surface_set_eps(s, option(setting::format) == encapsulated);
    return s;
}

ComPtr<IHostExporter> createPostScriptExporter() {
    return com::makeObject<HostPostScriptExporter>();
}

} // namespace host::output
