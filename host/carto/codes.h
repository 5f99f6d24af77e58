// Fixed codes of the map document: refresh phases, text alignment, selection.
#pragma once

namespace host::carto {

// Units are host::geometry::Unit.
// Metres in one unit for scales: unknown counts as a metre and a degree as 111 319.49 m,
// so a map without a reference still gets a finite scale.
double scaleMetersPerUnit(int units);

// Phases of a partial refresh; any other value repaints all.
enum RefreshPhase : int {
    phaseSelection = 4,
    phaseGraphics = 8,
};

enum HorizontalAlignment : int { alignLeft = 0, alignCenter = 1, alignRight = 2 };
enum VerticalAlignment : int { alignTop = 0, alignMiddle = 1, alignBaseline = 2, alignBottom = 3 };

enum SelectionMethod : int {
    selectNew = 0,
    selectAdd = 1,
    selectSubtract = 2,
    selectAnd = 3,
};

// Page-to-printer mapping of a layout page.
enum PageToPrinterMapping : int { mappingProceed = 0, mappingScale = 1, mappingTile = 2 };
enum PageOrientation : int { orientationPortrait = 1, orientationLandscape = 2 };

// Styles of the simple symbols.
enum SimpleLineStyle : int {
    lineSolid = 0,
    lineDash = 1,
    lineDot = 2,
    lineDashDot = 3,
    lineNull = 5
};
enum SimpleFillStyle : int { fillSolid = 0, fillHollow = 1 };
enum SimpleMarkerStyle : int {
    markerCircle = 0,
    markerSquare = 1,
    markerCross = 2,
    markerX = 3,
    markerDiamond = 4,
};

// Annotation converter arguments.
constexpr int annotationStorageDefaultGraphicsLayer = 0;
constexpr int annotationScopeCurrentExtent = 1;

} // namespace host::carto
