// The exact step of a spatial filter, after the spatial index found the candidates:
// intersects (boundary contact counts) and touches (boundaries meet, interiors do not),
// both snapping within 1e-9 × the joint envelope, so tiles rounded by a store still touch.
#pragma once

#include <ogr_core.h>

class OGRGeometry;

namespace host::geodatabase::detail {

class SpatialTest {
public:
    SpatialTest(const OGRGeometry& query, int relation); // relation: 1 or 4
    ~SpatialTest();
    SpatialTest(const SpatialTest&) = delete;
    SpatialTest& operator=(const SpatialTest&) = delete;

    bool test(const OGRGeometry& candidate) const;
    // The rectangle the index is asked for: the query's envelope grown by its tolerance.
    OGREnvelope searchEnvelope() const;
    // The query's own envelope, whether the query is just that rectangle, and the relation.
    const OGREnvelope& envelope() const;
    bool rectangle() const;
    int relation() const;

private:
    struct State;
    State* s_;
};

} // namespace host::geodatabase::detail
