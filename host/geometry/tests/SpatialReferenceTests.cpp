// Spatial references from EPSG codes and text, the unknown reference, and unit codes.
#include "host/geometry/Geometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace hg = host::geometry;

TEST(SpatialReference, KindsAnswerOnlyTheirInterfaces) {
    struct Row {
        int epsg;
        bool projected;
        int mapUnits;
        double metersPerUnit; // 0: no linear unit
    } rows[] = {
        {3857, true, hg::unitMeters, 1.0},
        {27700, true, hg::unitMeters, 1.0},
        {2263, true, hg::unitFeet, hg::metersPerSurveyFoot}, // US survey feet
        {2222, true, hg::unitFeet, hg::metersPerFoot},       // international feet
        {4326, false, hg::unitDecimalDegrees, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.epsg);
        auto sr = hg::spatialReferenceFromEpsg(r.epsg);
        // A failed interface request gives an empty pointer, so the conversion to bool tells
        // whether the reference is projected.
        EXPECT_EQ(bool(sr.as<IHostProjectedSystem>()), r.projected);
        EXPECT_EQ(sr->mapUnits(), r.mapUnits);
        EXPECT_EQ(sr->epsgCode(), r.epsg);
        auto unit = sr->linearUnit();
        EXPECT_EQ(bool(unit), r.metersPerUnit != 0);
        if (unit) {
            // Both foot systems report the same map unit, so only this factor separates them. The
            // two feet differ by about 6e-7 metres, far more than the tolerance.
            EXPECT_NEAR(unit->metersPerUnit(), r.metersPerUnit, 1e-15);
        }
        // The text must carry enough to rebuild an equal reference.
        EXPECT_TRUE(sr->isSame(hg::spatialReferenceFromWkt(sr->wkt())));
    }
    auto geo = hg::spatialReferenceFromEpsg(4326);
    EXPECT_TRUE(geo.as<IHostGeographicSystem>());
    // Without a domain being set, a geographic reference spans the degrees of the globe, while a
    // projected one gets a wide span in its own units.
    EXPECT_EQ(geo->domain().xMin, -180);
    EXPECT_EQ(geo->domain().yMax, 90);
    EXPECT_EQ(hg::spatialReferenceFromEpsg(3857)->domain().xMax, 1e9);

    auto unknown = hg::newUnknownSpatialReference();
    EXPECT_TRUE(unknown.as<IHostUnknownSpatialReference>());
    EXPECT_FALSE(unknown.as<IHostProjectedSystem>());
    EXPECT_FALSE(unknown->linearUnit());
    EXPECT_EQ(unknown->mapUnits(), hg::unitUnknown);
    // A null reference is accepted and counts as unknown, so callers need no check of their own.
    EXPECT_EQ(hg::mapUnitsOf(nullptr), hg::unitUnknown);
    EXPECT_FALSE(unknown->isSame(geo));
}

TEST(SpatialReference, BadCodesAndTextFail) {
    // The unary plus turns each lambda into a plain function pointer; otherwise the three would
    // have different types and could not share a list.
    for (auto f :
         {+[] { hg::spatialReferenceFromEpsg(999999); }, +[] { hg::spatialReferenceFromEpsg(-1); },
          +[] { hg::spatialReferenceFromWkt("not a reference"); }}) {
        try {
            f();
            // Reached only when the call returned normally. An exception of another type is not
            // caught here and fails the test as well.
            ADD_FAILURE() << "no error";
        } catch (const host::Error& e) {
            EXPECT_EQ(e.number(), E_INVALIDARG);
        }
    }
}

TEST(SpatialReference, DomainIsKeptAndChecked) {
    auto sr = hg::spatialReferenceFromEpsg(3857);
    // The values run xMin, xMax, yMin, yMax, unlike newEnvelope, which takes both minimums first.
    sr->setDomain({0, 100, -5, 5});
    EXPECT_EQ(sr->domain().xMax, 100);
    // Here xMin is 10 and xMax is 0, and a reversed range is refused.
    EXPECT_THROW(sr->setDomain({10, 0, 0, 1}), host::Error);
}

TEST(SpatialReference, ProjectMovesCoordinatesIntoTheTarget) {
    auto p = hg::newPoint(0.0, 51.4778);
    // Labels the coordinates as degrees, x being longitude, without changing them. It has to come
    // before project, which needs to know what it converts from.
    p->setSpatialReference(hg::spatialReferenceFromEpsg(4326));
    p->project(hg::spatialReferenceFromEpsg(27700));
    // A tolerance of 100 metres tests axis order and the choice of system, not the precision of
    // the datum shift.
    EXPECT_NEAR(p->x(), 538890, 100);
    EXPECT_NEAR(p->y(), 177320, 100);
    EXPECT_EQ(p->spatialReference()->epsgCode(), 27700);

    // An envelope's edges bend: parallels curve away from the central meridian (2° W), so
    // the bottom edge dips lowest between the corners.
    auto env = hg::newEnvelope(-6, 50, 2, 52);
    env->setSpatialReference(hg::spatialReferenceFromEpsg(4326));
    env->project(hg::spatialReferenceFromEpsg(27700));
    // The middle of the bottom edge, as (-6 + 2) / 2 = -2. Projecting the four corners alone would
    // leave yMin above this point.
    auto low = hg::newPoint(-2.0, 50.0);
    low->setSpatialReference(hg::spatialReferenceFromEpsg(4326));
    low->project(hg::spatialReferenceFromEpsg(27700));
    EXPECT_LE(env->yMin(), low->y());
}

TEST(LinearUnits, CodesAndExactFactors) {
    struct Row {
        int code;
        double metersPerUnit;
    } rows[] = {
        {hg::unitInches, 0.0254},     {hg::unitPoints, 0.0254 / 72}, {hg::unitFeet, 0.3048},
        {hg::unitYards, 0.9144},      {hg::unitMiles, 1609.344},     {hg::unitNauticalMiles, 1852},
        {hg::unitMillimeters, 0.001}, {hg::unitCentimeters, 0.01},   {hg::unitMeters, 1},
        {hg::unitKilometers, 1000},   {hg::unitDecimeters, 0.1},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(hg::metersPerUnit(r.code), r.metersPerUnit) << r.code;
        // The reverse lookup must find the same code, so no two units in the table may share a
        // factor.
        EXPECT_EQ(hg::unitFromMetersPerUnit(r.metersPerUnit), r.code);
        EXPECT_EQ(hg::newLinearUnit(r.code)->unitCode(), r.code);
    }
    // The survey foot maps to the same code as the international foot, so going to a code and back
    // does not restore its exact factor.
    EXPECT_EQ(hg::unitFromMetersPerUnit(0.304800609601219), hg::unitFeet);
    EXPECT_EQ(hg::unitFromMetersPerUnit(0.5), hg::unitUnknown);
    // The unknown unit gives 0, which a caller must not divide by, whereas an angular unit throws.
    EXPECT_EQ(hg::metersPerUnit(hg::unitUnknown), 0);
    EXPECT_THROW(hg::metersPerUnit(hg::unitDecimalDegrees), host::Error);
}
