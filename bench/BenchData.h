// Shared by the data-access benchmarks: fields, shapes and a stopwatch.
#pragma once

#include "host/geodatabase/Geodatabase.h"
#include "host/geometry/Geometry.h"

#include <chrono>
#include <functional>
#include <string>

namespace bench {

using host::ComPtr;

// OID, SHAPE (of the given type, EPSG:32633), NAME (text 16), NUM (long).
ComPtr<IHostFields> benchFields(int geometryType);

ComPtr<IHostGeometry> rectangle(double x0, double y0, double x1, double y1);
ComPtr<IHostGeometry> segment(double x0, double y0, double x1, double y1);

// Best of `repeat` runs of f, in seconds.
double bestOf(int repeat, const std::function<void()>& f);

// A fresh, empty folder under the system's temporary folder.
std::string freshFolder(const std::string& name);

} // namespace bench
