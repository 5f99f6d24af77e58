// How attribute fields and geometry types map to OGR's definitions in each kind of store.
#pragma once

#include "host/geodatabase/Workspace.h"

#include <ogr_core.h>

#include <cstdint>
#include <memory>
#include <string>

class OGRFieldDefn;

namespace host::geodatabase::detail {

OGRwkbGeometryType ogrTypeFor(std::int32_t shapeType, bool hasM, bool hasZ);
// The OGR definition of an attribute field for the store, or a clear refusal.
std::unique_ptr<OGRFieldDefn> ogrField(IHostField* f, WorkspaceKind kind, const std::string& where);

} // namespace host::geodatabase::detail
