// Fixed codes of the geometry library. Numbers are part of the contract with the system's
// code (shape types stored in feature classes, unit codes in settings), so never renumber.
#pragma once

namespace host::geometry {

// Geometry types (IHostGeometry::geometryType). Feature classes store 1 to 4; a polygon
// class holds multipolygons too.
enum GeometryType : int {
    geometryNull = 0,
    geometryPoint = 1,
    geometryMultipoint = 2,
    geometryPolyline = 3,
    geometryPolygon = 4,
    geometryEnvelope = 5,
    geometryLine = 13,
    geometryCircularArc = 14,
};

// Linear and map units. A map's unit comes from its metres per unit (unitFromMetersPerUnit).
enum Unit : int {
    unitUnknown = 0,
    unitInches = 1,
    unitPoints = 2,
    unitFeet = 3,
    unitYards = 4,
    unitMiles = 5,
    unitNauticalMiles = 6,
    unitMillimeters = 7,
    unitCentimeters = 8,
    unitMeters = 9,
    unitKilometers = 10,
    unitDecimalDegrees = 11,
    unitDecimeters = 12,
};

// Metres per unit, exact as published. The survey foot is 1200/3937 m.
constexpr double metersPerInch = 0.0254;
constexpr double metersPerPoint = 0.0254 / 72.0;
constexpr double metersPerFoot = 0.3048;
constexpr double metersPerSurveyFoot = 0.304800609601219;
constexpr double metersPerYard = 0.9144;
constexpr double metersPerMile = 1609.344;
constexpr double metersPerNauticalMile = 1852.0;
constexpr double metersPerMillimeter = 0.001;
constexpr double metersPerCentimeter = 0.01;
constexpr double metersPerDecimeter = 0.1;
constexpr double metersPerKilometer = 1000.0;

// Spatial relations of filters and IHostGeometryOps::relation; other codes are E_INVALIDARG.
enum SpatialRelation : int {
    spatialRelIntersects = 1, // boundary contact counts
    spatialRelTouches = 4,    // boundaries meet, interiors do not
};

// Result dimension of IHostGeometryOps::intersect.
enum IntersectDimension : int {
    intersectPoints = 1, // a multipoint
    intersectLines = 2,  // a polyline
    intersectAreas = 4,  // a polygon (ours; the system asks for 1 and 2 only)
};

// Curve extension of queryPoint, queryPointAndDistance, queryTangent and constructAlong:
// beyond an extended end the curve continues along its tangent there.
enum CurveExtension : int {
    extensionNone = 0,
    extensionAtFrom = 1,
    extensionAtTo = 4,
    extensionBoth = 5,
};

} // namespace host::geometry
