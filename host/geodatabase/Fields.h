// Library-private helpers for field lists (the classes are created by Geodatabase.h's
// createField / createFields / createGeometryDef).
#pragma once

#include "host/geodatabase/Geodatabase.h"

namespace host::geodatabase::detail {

// A new field with these settings (editable unless it is the object id or geometry).
ComPtr<IHostField> makeField(const std::string& name, std::int32_t type, std::int32_t length,
                             std::int32_t precision, std::int32_t scale, bool nullable,
                             IHostGeometryDef* geometryDef = nullptr,
                             const std::string& alias = "");

} // namespace host::geodatabase::detail
