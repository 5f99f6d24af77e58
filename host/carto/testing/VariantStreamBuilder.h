// Variant streams made by code, for tests of objects that persist themselves.
#pragma once

#include "host/carto/VariantStream.h"

#include <vector>

namespace host::testing {

// The values written in order and handed back ready to read, as a document gives a stream
// to an object's load.
ComPtr<IHostVariantStream> streamOf(const std::vector<host::com::Variant>& values);

// Every value a written stream holds (what an object's save wrote), read from its start.
// Component objects inside are recreated by their persistence IDs, as on a real read.
std::vector<host::com::Variant> valuesOf(const ComPtr<IHostVariantStream>& written);

} // namespace host::testing
