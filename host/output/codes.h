// Fixed codes of the drawing and export library: category, class identifiers, priorities,
// settings value names and the error numbers its failures carry.
#pragma once

#include "host/com/ComBase.h"

#include <cstdint>

namespace host::output {

// Component category every exporter registers in; the export dialog walks it.
constexpr GUID CATID_HostExporters = makeGuid("{66A7ECF7-9BE1-4E77-A8C7-42D3C62A2590}");

constexpr CLSID CLSID_HostPdfExporter = makeGuid("{98087C62-A102-4C7E-86A4-A3EBD0F145C3}");
constexpr CLSID CLSID_HostPostScriptExporter = makeGuid("{7A61EAE0-7B2A-49D0-9F23-EFC09F234AD0}");
constexpr CLSID CLSID_HostSvgExporter = makeGuid("{2EB98EB7-4204-477D-A516-5CADD2F12208}");
constexpr CLSID CLSID_HostPngExporter = makeGuid("{0F845C46-A3C4-4250-9B68-3D1E42ACF26C}");
constexpr CLSID CLSID_HostJpegExporter = makeGuid("{78549E22-47E6-447B-B426-E151919FBCB8}");
constexpr CLSID CLSID_HostTiffExporter = makeGuid("{55F43BF6-2FEF-4465-9357-02387577E92F}");

// The export dialog files exporters under their priority as text, so no two may share one.
// The highest comes first in its list.
namespace priority {
constexpr std::int32_t pdf = 600;
constexpr std::int32_t postScript = 500;
constexpr std::int32_t svg = 400;
constexpr std::int32_t png = 300;
constexpr std::int32_t jpeg = 200;
constexpr std::int32_t tiff = 100;
} // namespace priority

// Names of the values an exporter keeps under `keyPath\<name>`.
namespace setting {
constexpr const char* resolution = "Resolution";       // 32-bit, dots per inch
constexpr const char* resampleRatio = "ResampleRatio"; // 32-bit, raster exporters only
constexpr const char* format = "Format";               // 32-bit, PostScript: 0 EPS, 1 PS
constexpr const char* quality = "Quality";             // 32-bit, JPEG 1..100
constexpr const char* compression = "Compression";     // 32-bit, TIFF: 0 none, 1 LZW, 2 deflate
// Settings of the export as a whole, under their own key.
constexpr const char* outputKey = "Software\\Plotvane\\Output";
constexpr const char* exportWorkers = "ExportWorkers"; // 32-bit, threads encoding pages
} // namespace setting

// Failure numbers (storage-style codes, so a caller can tell a missing folder from a full
// disk).
constexpr HRESULT E_OUTPUT_PATHNOTFOUND = HRESULT(0x80030003u);
constexpr HRESULT E_OUTPUT_WRITEFAULT = HRESULT(0x8003001Du);
constexpr HRESULT E_OUTPUT_MEDIUMFULL = HRESULT(0x80030070u);
constexpr HRESULT E_OUTPUT_ACCESSDENIED = HRESULT(0x80030005u);
// A device-context id that is unknown or already finished.
constexpr HRESULT E_OUTPUT_BADCONTEXT = HRESULT(0x80070006u);

// What a device context draws into.
enum class SurfaceKind { pdf, postScript, eps, svg, image };

} // namespace host::output
