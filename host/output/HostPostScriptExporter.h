// Encapsulated PostScript pages (or plain PostScript, the second format) through cairo's
// PostScript surface.
#pragma once

#include "host/output/HostExporter.h"

namespace host::output {

// Keeps the format as a stored option and derives the filter, surface kind and EPS flag from it;
// the exporter class below exposes that same option as a format index.
class HostPostScriptCore : public ExporterCore {
public:
    HostPostScriptCore();
    std::string currentFilter() const override;
    std::vector<std::string> formatFilters() const;

protected:
    cairo_surface_t* openSurface(FileSink& sink, const PageSize& size) override;
    SurfaceKind kind() const override;
    void checkOption(const std::string& name, std::int32_t value) const override;
};

class HostPostScriptExporter : public HostExporterObject<HostPostScriptCore, IHostExporterFormats> {
public:
    std::vector<std::string> formats() const override { return formatFilters(); }
    // The stored value is itself the index into formats(): 0 for EPS, 1 for plain PostScript.
    std::int32_t format() const override { return option(setting::format); }
    void setFormat(std::int32_t index) override { option(setting::format, index); }
};

} // namespace host::output
