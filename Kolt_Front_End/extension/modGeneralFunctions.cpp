/*
 * Gathers free functions for the map book: finding the book and its series, drawing a page and
 * removing what it left in the document, keeping page-specific annotation and elements in line
 * with page numbers, creating datasets, and forming output file names. Container walks follow one
 * pattern: reset, then next until it gives null. Where a step counter is kept, it goes into the
 * error report to show how far the run got. Some functions report failures themselves and return,
 * while others let them reach the caller, so check which kind you call. The page effect flags are
 * raised here but not lowered.
 */
#include "Kolt_Front_End/extension/modGeneralFunctions.h"

#include "Kolt_Front_End/extension/ErrorHandling.h"
#include "Kolt_Front_End/extension/ModelAccess.h"
#include "Kolt_Front_End/extension/_RazIdoZureExt.h"
#include "Kolt_Front_End/extension/modGlobals.h"
#include "Kolt_Front_End/modSharedConstants.h"
#include "host/carto/AnnotationConverter.h"
#include "host/carto/Carto.h"
#include "host/carto/codes.h"
#include "host/com/Runtime.h"
#include "host/com/TextFormat.h"
#include "host/com/Variant.h"
#include "host/framework/FileSystem.h"
#include "host/framework/UiService.h"
#include "host/geodatabase/codes.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

namespace kolt {

using host::ComPtr;
using host::com::need;
namespace names = modSharedConstants;

// Null means the failure was already handled here, either by the message about the missing
// extension or by ShowError, so a caller can stop without a second report.
ComPtr<IRazIdoZure> GetMapBookExtension(const ComPtr<IHostApplication>& app) {
    int step = 0;
    try {
        step = 1;
        auto extension = need(app.get())->findExtensionByName(MapBookExtensionName);
        if (!extension) {
            step = 2;
            host::ui::service().message("The TARVO KOLT Map Book Extension is not installed "
                                        "properly.  Please re-install TARVO KOLT Map Book.",
                                        "TARVO KOLT Map Book Extension Not Found!!!");
            return nullptr;
        }
        auto own = model::Query<_RazIdoZureExt>(extension.get());
        step = 3;
        ComPtr<IRazIdoZure> book;
        // The getter reports failure through its HRESULT. Turning that into an exception sends it
        // to the same handler as the other failures.
        host::com::throwIfFailed(own->get_VodEded(book.put()));
        return book;
    } catch (...) {
        ShowError("GetMapBookExtension - ", step);
        return nullptr;
    }
}

// There is no handler here: exceptions reach the caller, and step is a reference so that the
// caller's own report can tell fetching the book (1) from reading its first series (2). A null
// result comes from a missing book, which GetMapBookExtension has already dealt with.
ComPtr<IOruMapSeries> GetFirstSeries(const ComPtr<IHostApplication>& app, int& step) {
    step = 1;
    auto book = GetMapBookExtension(app);
    if (!book)
        return nullptr;
    step = 2;
    auto series = model::ContentItem(book.get(), 0);
    need(series.get());
    return series;
}

// Draws the page at a position in the series, records which effects the drawing may have left in
// the document, and then makes that page current. The index is a position, not a page number; the
// two are matched up in the last step.
void ViewPage(const ComPtr<IHostApplication>& app, IOruMapSeries* series, std::int32_t index) {
    int step = 0;
    try {
        step = 1;
        need(series);
        auto options = model::Query<IOruMapSeriesOptions>(series);
        auto options2 = model::Query<IOruMapSeriesOptions2>(series);
        auto props = model::Query<IOruMapSeriesProps>(series);
        step = 2;
        auto page = model::Page(series, index);
        step = 3;
        ComPtr<IHostDocument> doc = need(app.get())->document();
        // DrawPage takes the addresses of its arguments, so each one needs a local variable. The
        // smart pointer doc holds the document for the length of the call.
        IHostDocument* docArg = need(doc.get());
        IOruMapSeries* seriesArg = series;
        VARIANT_BOOL refresh = VARIANT_TRUE;
        // The drawing shows its own failures. What it did before failing stays in the
        // document, so the flags go up all the same: the data view undoes it.
        if (FAILED(need(page.get())->DrawPage(&docArg, &seriesArg, &refresh)))
            host::com::clearError();
        step = 4;
        // The flags are only raised. A page drawn without clipping leaves a flag from an earlier
        // page standing, because that earlier effect has not been undone here.
        if (model::ClipMode(series) > 0)
            g_bClipApplied = true;
        step = 5;
        if (model::RotateFrame(series))
            g_bRotationApplied = true;
        step = 6;
        if (model::LabelNeighbors(series))
            g_bLabelsApplied = true;
        step = 7;
        // Comes last, so an exception in an earlier step leaves the series' current page number
        // unchanged.
        model::SetCurrentPageNumber(series, model::PageNumberAt(series, index));
    } catch (...) {
        ShowError("ViewPage - ", step);
    }
}

namespace {

// Polygon elements of the mask's name in any letter case; other kinds of that name stay.
void DeleteClipElements(IHostGraphicsContainer* graphics, bool firstOnly) {
    // The container keeps its own position, so every walk starts with a reset; without it next()
    // could continue from where an earlier walk stopped.
    graphics->reset();
    while (auto element = graphics->next()) {
        if (!element.as<IHostPolygonElement>())
            continue;
        auto properties = model::Query<IHostElementProperties>(element.get());
        // The element's name is raised to upper case before the comparison, so the constant must
        // stay in upper case too or no mask would ever match.
        if (QString::fromStdString(properties->name()).toUpper().toStdString() ==
            names::CLIP_ELEMENT_UPPER) {
            graphics->deleteElement(element);
            if (firstOnly)
                return;
        }
    }
}

} // namespace

// Works on the data frame named by the series, which need not be the focus map, and returns
// quietly when the document no longer has it. The flag g_bClipApplied is left as it is.
void TurnOffClipping(IOruMapSeries* series, const ComPtr<IHostApplication>& app) {
    int step = 0;
    try {
        step = 1;
        auto doc = need(app.get())->document();
        step = 2;
        auto frame = FindDataFrame(doc, model::DataFrameName(series));
        if (!frame)
            return;
        step = 3;
        // Removes the frame's clip shape. The mask polygon is a separate graphic element, so it
        // needs its own deletion below.
        frame->setClipGeometry(nullptr);
        // The mask is saved with the document: left behind, it would hatch every page of
        // the next series.
        step = 4;
        DeleteClipElements(model::Query<IHostGraphicsContainer>(frame.get()).get(), false);
    } catch (...) {
        ShowError("TurnOffClipping - ", step);
    }
}

namespace {

ComPtr<IHostGraphicsContainer> LayoutGraphics(const ComPtr<IHostDocument>& doc) {
    // This container holds the elements on the page layout. Graphics inside a data frame, such as
    // the clip mask, are in that frame's own container and are not reached from here.
    return model::Query<IHostGraphicsContainer>(need(doc.get())->pageLayout().get());
}

// Deleted only after the walk, so the walk sees every element once.
void DeleteAll(const ComPtr<IHostGraphicsContainer>& graphics,
               const std::vector<ComPtr<IHostElement>>& elements) {
    for (const auto& element : elements)
        graphics->deleteElement(element);
}

} // namespace

// Removes the global and local indicator frames from the layout. They are recognised by the name
// of the data frame inside the element, not by the name of the element itself.
void RemoveIndicators(const ComPtr<IHostApplication>& app) {
    int step = 0;
    try {
        step = 1;
        auto graphics = LayoutGraphics(need(app.get())->document());
        std::vector<ComPtr<IHostElement>> indicators;
        step = 2;
        graphics->reset();
        while (auto element = graphics->next()) {
            // Step 3 covers inspecting an element and step 2 covers fetching the next one, so an
            // error report tells the two apart.
            step = 3;
            if (auto frameElement = element.as<IHostDataFrameElement>()) {
                auto frame = frameElement->dataFrame();
                // A frame element may come without a data frame, so the pointer is tested before
                // its name is read.
                std::string name = frame ? frame->name() : std::string();
                if (name == names::GLOBAL_INDICATOR || name == names::LOCAL_INDICATOR)
                    indicators.push_back(element);
            }
            step = 2;
        }
        step = 4;
        DeleteAll(graphics, indicators);
    } catch (...) {
        ShowError("RemoveIndicators - ", step);
    }
}

// Deletes the neighbour labels that drawing a page leaves on the layout. The name must match
// exactly, including letter case, unlike the mask's name in DeleteClipElements.
void RemoveLabels(const ComPtr<IHostDocument>& doc) {
    int step = 0;
    try {
        step = 1;
        auto graphics = LayoutGraphics(doc);
        graphics->reset();
        std::vector<ComPtr<IHostElement>> labels;
        step = 2;
        while (auto element = graphics->next()) {
            auto properties = model::Query<IHostElementProperties>(element.get());
            if (properties->name() == names::NEIGHBOUR_LABEL)
                labels.push_back(element);
        }
        step = 3;
        DeleteAll(graphics, labels);
    } catch (...) {
        ShowError("RemoveLabels - ", step);
    }
}

// Removes the first clip mask polygon from the focus map and redraws. TurnOffClipping differs: it
// clears the clip shape as well, takes away every mask, and works on the series' own frame.
void RemoveClipElement(const ComPtr<IHostDocument>& doc) {
    int step = 0;
    try {
        step = 1;
        auto graphics =
            model::Query<IHostGraphicsContainer>(need(need(doc.get())->focusMap().get()));
        step = 2;
        DeleteClipElements(graphics.get(), true);
        step = 3;
        // Redraws the graphics phase alone, so the deleted mask leaves the screen without the
        // layers being drawn again.
        need(doc->activeView().get())->partialRefresh(host::carto::phaseGraphics, nullptr, nullptr);
    } catch (...) {
        ShowError("RemoveClipElement - ", step);
    }
}

// Page numbers are kept as text in group names and element types; this gives them a value that can
// be compared and counted down. By the rounding below, 2.5 becomes 2 and 3.5 becomes 4. An
// overflow is thrown to the caller, so one bad name can end a caller's whole walk.
std::int32_t LeadingPageNumber(std::string_view text) {
    // The automation conversion rounds halves to even and raises an overflow.
    return host::com::Variant(host::com::leadingNumber(text)).toInt32();
}

namespace {

// The focus data frame of the document's active view.
ComPtr<IHostDataFrame> FocusFrame(const ComPtr<IHostApplication>& app) {
    auto doc = need(app.get())->document();
    ComPtr<IHostDataFrame> frame =
        need(need(need(doc.get())->activeView().get())->focusMap().get());
    return frame;
}

// The page text of a group name: what follows the last marker, or nothing.
std::optional<std::string> PageSuffix(const std::string& name) {
    const std::string marker = names::ANNO_PAGE_MARKER;
    // The search runs from the end because a layer's own name may contain the marker as well; the
    // page number is the part added last.
    auto at = name.rfind(marker);
    if (at == std::string::npos)
        return std::nullopt;
    return name.substr(at + marker.size());
}

} // namespace

// Turns the labels of one layer, within the current extent, into an annotation group tied to a
// page. The group's name is the layer's name, the marker and the page number, and that name is the
// sole link to the page: the functions that show, delete and renumber groups read it back through
// PageSuffix.
void CreatePageSpecificAnnotation(const ComPtr<IHostApplication>& app,
                                  const ComPtr<IHostLayer>& layer, const std::string& pageNumber) {
    int step = 0;
    try {
        step = 1;
        auto doc = need(app.get())->document();
        auto view = need(need(doc.get())->activeView().get());
        auto frame = view->focusMap();
        step = 2;
        auto tracker = host::carto::HostCancelTracker::create();
        auto converter = host::carto::HostAnnotationConverter::create();
        step = 3;
        converter->setup(frame, host::carto::annotationStorageDefaultGraphicsLayer,
                         host::carto::annotationScopeCurrentExtent, true, tracker, nullptr);
        step = 4;
        // A layer of another kind ends the run here with a message, before any label has been
        // converted or switched off.
        auto featureLayer = need(layer.get()) ? layer.as<IFeatureLayer>() : nullptr;
        if (!featureLayer) {
            host::ui::messageBox("Warning, the following layer: '" + layer->name() +
                                 "' is not a feature layer");
            return;
        }
        step = 5;
        converter->addFeatureLayer(featureLayer,
                                   layer->name() + names::ANNO_PAGE_MARKER + pageNumber, nullptr,
                                   nullptr, false, false, false, false, false, "");
        step = 6;
        converter->convertLabels();
        step = 7;
        // The live labels go off once their annotation exists; otherwise the same text would be
        // drawn twice.
        model::Query<IHostFeatureLayerDisplay>(featureLayer.get())->setDisplayLabels(false);
        step = 8;
        view->contentsChanged();
        step = 9;
        app->showDialog(2, host::com::Variant(true));
    } catch (...) {
        ShowError("CreatePageSpecificAnnotation - ", step);
    }
}

// Makes the groups of one page visible and hides those of the other pages. For page 3 a group
// ending in 3 is shown and one ending in 4 is hidden.
void ShowPageSpecificAnnotation(const ComPtr<IHostApplication>& app, std::int32_t pageNumber) {
    int step = 0;
    try {
        step = 1;
        auto frame = FocusFrame(app);
        step = 2;
        auto groups = model::Query<IHostCompositeLayer>(need(frame->defaultGraphicsLayer().get()));
        step = 3;
        for (int i = 0; i < groups->count(); ++i) {
            auto layer = need(groups->layer(i).get());
            // Groups without the marker do not belong to a page, so their visibility is left
            // alone.
            if (auto suffix = PageSuffix(layer->name()))
                layer->setVisible(LeadingPageNumber(*suffix) == pageNumber);
        }
    } catch (...) {
        ShowError("ShowPageSpecificAnnotation - ", step);
    }
}

namespace {

const char* const CRLF = "\r\n";

bool SameIgnoringCase(const std::string& a, const std::string& b) {
    // Going through QString folds letters outside ASCII too, which a byte-by-byte conversion of
    // UTF-8 text would not do.
    return QString::fromStdString(a).toUpper() == QString::fromStdString(b).toUpper();
}

std::string::size_type LastSeparator(const std::string& path) {
    // Accepts both kinds of slash, also mixed in one path, and gives npos when there is none.
    return path.find_last_of("/\\");
}

} // namespace

// The table's order is the meaning of the code: code 1 reads the first entry and code 9 reads
// index 8, Meters. A new unit needs both a table entry at its code's place and a wider range
// check.
std::string GetUnitsName(std::int32_t units) {
    static const char* const names[] = {"Inches",      "Points",      "Feet",   "Yards",
                                        "Miles",       "Nautical miles", "Millimeters",
                                        "Centimeters", "Meters",      "Kilometers",
                                        "Decimal degrees", "Decimeters"};
    if (units < 1 || units > 12)
        return "Unknown";
    return names[units - 1];
}

// Has no handler of its own, so any failure reaches the caller.
std::string GetFocusMapName(const ComPtr<IHostApplication>& app) {
    return need(need(need(app.get())->document().get())->focusMap().get())->name();
}

// Finds a frame element on the layout by name, ignoring letter case. Null means that none has the
// name; a failure is raised again with the step added to its text, so callers must be ready for
// both.
ComPtr<IHostElement> GetDataFrameElement(const std::string& name,
                                         const ComPtr<IHostApplication>& app) {
    int step = 0;
    try {
        step = 1;
        auto doc = need(app.get())->document();
        auto graphics = LayoutGraphics(doc);
        graphics->reset();
        step = 2;
        while (auto element = graphics->next()) {
            // Other kinds of element are passed over, so a text or graphic that shares the name is
            // not returned by mistake.
            if (!element.as<IHostFrameElement>())
                continue;
            auto properties = model::Query<IHostElementProperties>(element.get());
            if (SameIgnoringCase(properties->name(), name))
                return element;
        }
        step = 3;
        return nullptr;
    } catch (...) {
        RaiseAgain("Error in GetDataFrameElement:" + std::string(CRLF) + std::to_string(step) +
                   " - ");
    }
}

// A missing layer is an error here, not a null result, so callers can use the result without
// testing it.
ComPtr<IFeatureLayer> FindFeatureLayerByName(const std::string& name,
                                             const ComPtr<IHostApplication>& app) {
    int step = 0;
    try {
        step = 1;
        ComPtr<IHostDataFrame> frame = need(need(app.get())->document().get())->focusMap();
        need(frame.get());
        ComPtr<IFeatureLayer> found;
        step = 2;
        int count = frame->layerCount();
        // The loop stops at the first match, so when two feature layers share a name the one
        // earlier in the map's order wins.
        for (int i = 0; i < count && !found; ++i) {
            auto layer = frame->layer(i);
            auto feature = layer ? layer.as<IFeatureLayer>() : nullptr;
            if (feature && SameIgnoringCase(layer->name(), name))
                found = feature;
        }
        step = 4;
        // Thrown inside the try block on purpose of the flow: the handler below catches it like
        // any other failure and raises it again with the routine's name and step.
        if (!found)
            throw host::Error(PV_E_SYSTEM, "FindFeatureLayerByName",
                              std::string("Error in ") + "FindFeatureLayerByName:" + CRLF +
                                  "Could not locate " + "layer with a Name of '" + name + "'.");
        return found;
    } catch (...) {
        RaiseAgain("Error in routine: FindFeatureLayerByName" + std::string(CRLF) +
                   std::to_string(step) + " - ");
    }
}

// Looks through the document's standalone tables; the name must match in letter case too. Null can
// mean either that there is no such table or that the search failed, and in the second case the
// user has seen a message.
ComPtr<IHostDataset> FindDatasetByName(const std::string& name,
                                       const ComPtr<IHostApplication>& app) {
    int step = 0;
    try {
        step = 2;
        auto tables = model::Query<IHostDocumentTables>(need(need(app.get())->document().get()));
        auto datasets = need(tables.get())->tables();
        need(datasets.get())->reset();
        step = 3;
        while (auto dataset = datasets->next())
            if (dataset->name() == name)
                return dataset;
        return nullptr;
    } catch (...) {
        // The error ends in this handler and is not raised again, so the flag is cleared before
        // the message, as NewAccessFile does too.
        g_bErrorFormatted = false;
        host::ui::service().message("Error in FindDatasetByName: " + std::to_string(step) + " - " +
                                        CurrentErrorDescription(),
                                    "FindDatasetByName");
        return nullptr;
    }
}

// The result is the coordinate range the layer's storage allows, not the extent of its features.
// It comes from the first spatial reference of the workspace when the class lies in a feature
// dataset. Every failure is thrown to the caller.
ComPtr<IHostEnvelope> GetValidExtentForLayer(const ComPtr<IFeatureLayer>& layer) {
    auto fail = [](const char* text) {
        return host::Error(PV_E_SYSTEM, "GetValidExtentForLayer", text);
    };
    if (!layer)
        throw fail("The IFeatureLayer parameter is set to Nothing");
    auto featureClass = layer->featureClass();
    if (!featureClass)
        throw fail("The IFeatureLayer parameter does not have a valid FeatureClass property");
    if (!featureClass.as<IGeoDataset>())
        throw fail("The 'FeatureClass' property for the IFeatureLayer parameter is not an "
                   "IGeoDataset");
    // These bounds stay in use for a class that is in no feature dataset, where no domain is
    // looked up.
    double xMin = -1e9, yMin = -1e9, xMax = 1e9, yMax = 1e9;
    if (auto dataset = featureClass->featureDataset()) {
        auto workspace = model::Query<IHostDataset>(dataset.get())->workspace();
        auto info = model::Query<IHostWorkspaceSpatialInfo>(need(workspace.get()));
        auto references = info->spatialReferences();
        need(references.get())->reset();
        auto first = references->next();
        if (!first || !first->reference)
            throw host::Error(E_POINTER, "", "Object not set");
        auto domain = first->reference->domain();
        xMin = domain.xMin;
        xMax = domain.xMax;
        yMin = domain.yMin;
        yMax = domain.yMax;
    }
    auto point = host::geometry::newPoint();
    auto envelope = host::geometry::newEnvelope();
    point->putCoords(xMin, yMin);
    envelope->setLowerLeft(point);
    point->putCoords(xMax, yMax);
    envelope->setUpperRight(point);
    return envelope;
}

// Any one of the three files is enough for true, so a leftover .dbf also counts as existing. The
// path may be given with or without its extension: both roads.shp and roads lead to the base name
// roads.
bool ShapefileExists(const std::string& path) {
    std::string base = path.substr(0, path.find(".shp"));
    // All three are asked, as the file-system object was.
    bool shp = FileExists(base + ".shp");
    bool dbf = FileExists(base + ".dbf");
    bool shx = FileExists(base + ".shx");
    return shp || dbf || shx;
}

std::string GetFolderOfPath(const std::string& path) {
    auto at = LastSeparator(path);
    // The separator itself is left out: C:/maps/grid.shp gives C:/maps, while a bare grid.shp
    // gives empty text.
    return at == std::string::npos ? std::string() : path.substr(0, at);
}

bool FileExists(const std::string& path) { return host::fs::fileExists(path); }

// True means that the table could really be opened. Every failure counts as false, so a missing
// database and a missing table look the same to the caller.
bool TableExists(const std::string& path, const std::string& name) {
    try {
        auto factory = host::geodatabase::createPersonalGeodatabaseFactory();
        auto workspace = factory->openFromFile(path, 0);
        auto features = model::Query<IHostFeatureWorkspace>(need(workspace.get()));
        return features->openTable(name) != nullptr;
    } catch (...) {
        return false;
    }
}

namespace {

ComPtr<IHostWorkspace> OpenWorkspace(const std::string& path, const char* factoryProgId) {
    // The workspace is opened through a name object that pairs the path with a factory. The
    // factory decides how the path is read: as a database file for NewAccessFile, as a folder for
    // NewShapeFile.
    auto name = host::geodatabase::createWorkspaceName();
    name->setPathName(path);
    name->setWorkspaceFactoryProgId(factoryProgId);
    return model::Query<IHostWorkspace>(
        need(model::Query<IHostName>(name.get())->open().get()));
}

// The caller's fields, corrected for the workspace (the caller's list is not changed).
ComPtr<IHostFields> ValidatedFields(IHostWorkspace* workspace, IHostFields* fields) {
    auto validator = host::geodatabase::createFieldValidator();
    // The workspace is set before validating because the rules for field names differ between
    // kinds of storage.
    validator->setWorkspace(workspace);
    auto copy = host::geodatabase::copyFields(fields);
    return validator->validate(copy.get()).fixedFields;
}

ComPtr<IHostField> ShapeField(const ComPtr<IHostGeometryDef>& definition) {
    auto field = host::geodatabase::createField();
    auto edit = model::Query<IHostFieldEdit>(field.get());
    // This name must match the shape field name given to createFeatureClass, which finds the
    // geometry field by it.
    edit->setName("SHAPE");
    edit->setType(host::geodatabase::FieldTypeGeometry);
    edit->setGeometryDef(definition.get());
    return field;
}

} // namespace

// Creates a polygon feature class inside an existing feature dataset of a personal geodatabase. A
// shape field is added to the caller's own list, so each call needs a fresh list without one.
// Failures are shown to the user and give null.
ComPtr<IHostFeatureClass> NewAccessFile(const std::string& path, const std::string& datasetName,
                                        const std::string& className, IHostFields* fields) {
    // Two counters are kept: step goes into the message's text, and marker, which rises after each
    // larger stage, goes into its title.
    std::int16_t marker = 0;
    int step = 0;
    try {
        step = 1;
        auto workspace =
            OpenWorkspace(path, host::geodatabase::kPersonalGeodatabaseFactoryProgId);
        marker = 1;
        step = 3;
        auto dataset =
            model::Query<IHostFeatureWorkspace>(workspace.get())->openFeatureDataset(datasetName);
        marker = 2;
        step = 5;
        auto edit = model::Query<IHostFieldsEdit>(need(fields));
        step = 6;
        auto field = host::geodatabase::createField();
        auto fieldEdit = model::Query<IHostFieldEdit>(field.get());
        fieldEdit->setName("SHAPE");
        fieldEdit->setType(host::geodatabase::FieldTypeGeometry);
        fieldEdit->setIsNullable(true);
        fieldEdit->setRequired(true);
        step = 7;
        auto definition = host::geodatabase::createGeometryDef();
        auto defEdit = model::Query<IHostGeometryDefEdit>(definition.get());
        defEdit->setGeometryType(host::geodatabase::GeometryTypePolygon);
        ComPtr<IHostSpatialReference> reference;
        // The new class takes the spatial reference of the dataset it will live in; an unknown one
        // stands in when the dataset does not offer any.
        if (auto geo = need(dataset.get()) ? dataset.as<IGeoDataset>() : nullptr)
            reference = geo->spatialReference();
        else
            reference = host::geometry::newUnknownSpatialReference();
        defEdit->setSpatialReference(reference.get());
        defEdit->setGridCount(1);
        defEdit->setGridSize(0, 200.0);
        defEdit->setHasM(false);
        defEdit->setHasZ(false);
        defEdit->setAvgNumPoints(4);
        step = 8;
        // The definition is attached and the field added before the fields are validated, so the
        // corrected copy contains the shape field as well.
        fieldEdit->setGeometryDef(definition.get());
        edit->addField(field.get());
        step = 9;
        marker = 3;
        step = 11;
        auto fixed = ValidatedFields(workspace.get(), fields);
        step = 12;
        auto uid = host::com::newUid(host::geodatabase::CLSID_SimpleFeatureClass);
        marker = 4;
        step = 14;
        return dataset->createFeatureClass(className, fixed.get(), uid.get(), nullptr,
                                           host::geodatabase::FeatureTypeSimple, "SHAPE", "");
    } catch (...) {
        g_bErrorFormatted = false;
        host::ui::service().message(std::to_string(CurrentErrorNumber()) + " " +
                                        std::to_string(step) + " - " + CurrentErrorDescription(),
                                    "Error in NewAccessFile " + std::to_string(marker),
                                    host::ui::Buttons::Ok, host::ui::Icon::Critical);
        return nullptr;
    }
}

// Creates a polygon shapefile at the path, in the spatial reference of the given data frame. As in
// NewAccessFile, the caller's field list gains the shape field, and null is returned after a
// failure has been reported.
ComPtr<IHostFeatureClass> NewShapeFile(const std::string& path,
                                       const ComPtr<IHostDataFrame>& frame, IHostFields* fields) {
    int step = 0;
    try {
        step = 1;
        std::string folder = GetFolderOfPath(path);
        auto workspace = OpenWorkspace(folder, host::geodatabase::kFolderWorkspaceFactoryProgId);
        step = 2;
        auto edit = model::Query<IHostFieldsEdit>(need(fields));
        step = 4;
        auto definition = host::geodatabase::createGeometryDef();
        auto defEdit = model::Query<IHostGeometryDefEdit>(definition.get());
        defEdit->setGeometryType(host::geodatabase::GeometryTypePolygon);
        defEdit->setSpatialReference(need(frame.get())->spatialReference().get());
        step = 5;
        edit->addField(ShapeField(definition).get());
        step = 7;
        auto fixed = ValidatedFields(workspace.get(), fields);
        // For C:/maps/grid.shp the folder has 7 characters, so the name starts at position 8 and
        // is grid.shp. The min keeps the start within the text, because substr throws when it lies
        // past the end.
        step = 8;
        // The text after the folder and its separator.
        std::string name = path.substr(std::min(path.size(), folder.size() + 1));
        step = 9;
        return model::Query<IHostFeatureWorkspace>(workspace.get())
            ->createFeatureClass(name, fixed.get(), nullptr, nullptr,
                                 host::geodatabase::FeatureTypeSimple, "SHAPE", "");
    } catch (...) {
        // The details are copied first: if HandleError throws, the inner handler has a different
        // exception as its current one, and the original description would be out of reach.
        HRESULT number = CurrentErrorNumber();
        std::string source = CurrentErrorSource();
        std::string description = CurrentErrorDescription();
        try {
            HandleError(true, "NewShapeFile modGeneralFunctions " + ErrorLineText(step), number,
                        source, description, ReportToWindow);
        } catch (...) {
            // No report window to take it: the user still hears of the failure.
            g_bErrorFormatted = false;
            host::ui::messageBox("NewShapeFile - " + std::to_string(step) + " - " + description);
        }
        return nullptr;
    }
}

} // namespace kolt

namespace kolt {

// Returns the pages in series order, either all of them or just the enabled ones. The list holds
// its own references to the pages; an empty series gives an empty list.
std::vector<ComPtr<IOruMapPage>> SeriesPages(IOruMapSeries* series, bool enabledOnly) {
    std::vector<ComPtr<IOruMapPage>> pages;
    std::int32_t count = model::PageCount(need(series));
    for (std::int32_t i = 0; i < count; ++i) {
        auto page = model::Page(series, i);
        if (!enabledOnly || model::EnablePage(need(page.get())))
            pages.push_back(page);
    }
    return pages;
}

// Makes the same three checks as ViewPage, without drawing a page. Flags already raised stay
// raised when the series does not use that effect.
void RaisePageEffectFlags(IOruMapSeries* series) {
    if (model::ClipMode(series) > 0)
        g_bClipApplied = true;
    if (model::RotateFrame(series))
        g_bRotationApplied = true;
    if (model::LabelNeighbors(series))
        g_bLabelsApplied = true;
}

// Writes today's date to the page. The date is built from year, month and day alone, so no time of
// day is stored.
void StampLastOutputted(IOruMapPage* page) {
    host::ui::Date today = host::ui::service().today();
    std::string text = host::com::formatDate(
        host::com::makeDate(today.year, today.month, today.day), "mm/dd/yyyy");
    // The text is read back into a date, so the format above must remain one that parseDate
    // understands.
    DATE stamp = host::com::parseDate(text);
    host::com::throwIfFailed(need(page)->put_LastOutputted(&stamp));
}

namespace {

// The longest file name most file systems take, in bytes.
constexpr std::size_t FileNameBytes = 255;

// The bytes of the file name's last path component that lie outside the page's part.
std::size_t BytesBeside(const std::string& before, const std::string& after) {
    // With out/Map_ before and .pdf after, the slash is at 3 and the text is 8 long, so the head
    // is 8 - 3 - 1 = 4. The tail adds 4, up to its first slash if it has one, which makes 8 bytes
    // in all.
    auto slash = before.rfind('/');
    std::size_t head = slash == std::string::npos ? before.size() : before.size() - slash - 1;
    return head + std::min(after.find('/'), after.size());
}

// 64-bit FNV-1a: only tells apart long names that share their first bytes.
std::uint64_t NameHash(const std::string& text) {
    std::uint64_t hash = 14695981039346656037ull;
    // Bytes are taken as unsigned so that values above 0x7F are not sign-extended into the upper
    // bits of the hash.
    for (unsigned char c : text) {
        hash ^= c;
        // The product wraps modulo 2 to the 64th, which is defined for unsigned numbers and is
        // part of the algorithm.
        hash *= 1099511628211ull;
    }
    return hash;
}

} // namespace

// Turns a page name into text that can stand inside one path component, between the given texts
// before and after it. Unsuitable bytes are escaped first; a result that is still too long is then
// cut and tagged with a hash. The same name between the same neighbours gives the same result on
// every call.
std::string FileNamePart(const std::string& pageName, const std::string& before,
                         const std::string& after) {
    static const char hex[] = "0123456789ABCDEF";
    std::string part;
    // These two names mean directories to the file system, so all their dots are escaped: a single
    // dot becomes %2E.
    bool dots = pageName == "." || pageName == "..";
    for (char c : pageName) {
        auto u = (unsigned char)c;
        // Each such byte becomes a percent sign and two hex digits, so a/b turns into a%2Fb. The
        // percent sign is escaped as well, to %25; otherwise a page really named a%2Fb would end
        // up with the same file name.
        if (c == '%' || c == '/' || c == '\\' || u < 0x20 || u == 0x7f || dots) {
            part += '%';
            part += hex[u >> 4];
            part += hex[u & 15];
        } else {
            part += c;
        }
    }
    std::size_t beside = BytesBeside(before, after);
    // The limit applies to the whole component, so the neighbours' bytes come off first: 8 bytes
    // beside the part leave 255 - 8 = 247. The test keeps the unsigned subtraction from wrapping.
    std::size_t room = beside < FileNameBytes ? FileNameBytes - beside : 0;
    if (part.size() <= room)
        return part;
    // "%~" never comes out of the escaping above, so a shortened part cannot meet a whole one;
    // the hash of the whole name tells shortened ones apart.
    std::string tag = "%~";
    std::uint64_t hash = NameHash(pageName);
    // Sixteen hex digits, highest first. With the two characters before them the tag is 18 bytes,
    // so a room of 247 keeps at most 229 bytes of the name.
    for (int shift = 60; shift >= 0; shift -= 4)
        tag += hex[(hash >> shift) & 15];
    std::size_t cut = room > tag.size() ? room - tag.size() : 0;
    // Never inside an escape or a UTF-8 sequence.
    if (cut >= 1 && part[cut - 1] == '%')
        cut -= 1;
    else if (cut >= 2 && part[cut - 2] == '%')
        cut -= 2;
    // UTF-8 continuation bytes have the form 10xxxxxx. If the first byte left out is one, the cut
    // moves back to the start of that character. Reading part[cut] stays in range because the part
    // is longer than the room.
    while (cut > 0 && ((unsigned char)part[cut] & 0xC0) == 0x80)
        --cut;
    return part.substr(0, cut) + tag;
}

// Deletes the annotation groups of one page. The suffix is compared as text, so 07 and 7 are
// different pages here, although the renumbering and showing functions compare them as numbers.
void DeletePageSpecificAnnotation(const ComPtr<IHostApplication>& app,
                                  const std::string& pageNumber) {
    int step = 0;
    try {
        step = 1;
        auto frame = FocusFrame(app);
        auto graphicsLayer = need(frame->defaultGraphicsLayer().get());
        auto groups = model::Query<IHostCompositeLayer>(graphicsLayer);
        auto deleter = model::Query<IHostAnnotationGroups>(graphicsLayer);
        step = 2;
        // Goes from the last group to the first, because a deletion moves the later groups down
        // and a forward loop would skip the one that follows.
        for (int i = groups->count() - 1; i >= 0; --i) {
            std::string name = need(groups->layer(i).get())->name();
            auto suffix = PageSuffix(name);
            if (suffix && *suffix == pageNumber)
                deleter->deleteGroup(name);
        }
    } catch (...) {
        ShowError("DeletePageSpecificAnnotation - ", step);
    }
}

// Closes the gap a deleted page leaves: when page 4 goes, a group ending in 5 becomes 4, while
// those ending in 3 or 4 keep their names. Delete the page's own groups before this, or they would
// share the number with the groups moved down.
void ReNumberPageSpecificAnnotation(const ComPtr<IHostApplication>& app,
                                    const std::string& pageNumber) {
    int step = 0;
    try {
        step = 1;
        auto frame = FocusFrame(app);
        auto groups = model::Query<IHostCompositeLayer>(need(frame->defaultGraphicsLayer().get()));
        step = 2;
        // Converted before the loop, so a page number that cannot be converted stops the run
        // before any group has been renamed.
        const std::int32_t deleted = LeadingPageNumber(pageNumber);
        step = 3;
        const std::string marker = names::ANNO_PAGE_MARKER;
        for (int i = groups->count() - 1; i >= 0; --i) {
            auto layer = need(groups->layer(i).get());
            std::string name = layer->name();
            auto suffix = PageSuffix(name);
            if (!suffix)
                continue;
            std::int32_t number = LeadingPageNumber(*suffix);
            // The name is cut at the same last marker PageSuffix used, so the layer part is kept
            // and the whole suffix is replaced by the new number.
            if (number > deleted)
                layer->setName(name.substr(0, name.rfind(marker)) + marker +
                               std::to_string(std::int64_t(number) - 1));
        }
    } catch (...) {
        ShowError("ReNumberPageSpecificAnnotation - ", step);
    }
}

// Deletes the layout elements that belong to one page. Such an element carries the shared marker
// text as its name and its page number in the type property; both must match, and the number is
// compared as text.
void DeletePageSpecificMapElements(const ComPtr<IHostApplication>& app,
                                   const std::string& pageNumber) {
    int step = 0;
    try {
        step = 1;
        auto graphics = LayoutGraphics(need(app.get())->document());
        std::vector<ComPtr<IHostElement>> listed;
        graphics->reset();
        step = 2;
        while (auto element = graphics->next()) {
            auto properties = model::Query<IHostElementProperties>(element.get());
            if (properties->type() == pageNumber &&
                properties->name() == names::THISPAGEONLY_ELEMENT)
                listed.push_back(element);
        }
        step = 3;
        DeleteAll(graphics, listed);
    } catch (...) {
        ShowError("DeletePageSpecificMapElements - ", step);
    }
}

// The counterpart of ReNumberPageSpecificAnnotation for layout elements: after page 3 is removed,
// type 4 becomes 3 and type 5 becomes 4. Run it after the page's own elements are deleted, so that
// the numbers do not collide.
void ReNumberPageSpecificMapElements(const ComPtr<IHostApplication>& app,
                                     const std::string& pageNumber) {
    int step = 0;
    try {
        step = 1;
        auto graphics = LayoutGraphics(need(app.get())->document());
        std::vector<ComPtr<IHostElementProperties>> listed;
        graphics->reset();
        step = 2;
        while (auto element = graphics->next()) {
            auto properties = model::Query<IHostElementProperties>(element.get());
            if (properties->name() != names::THISPAGEONLY_ELEMENT)
                continue;
            // The test is strict, so elements that still carry the removed page's number are not
            // changed.
            if (LeadingPageNumber(pageNumber) < LeadingPageNumber(properties->type()))
                listed.push_back(properties);
        }
        step = 3;
        // Types are rewritten after the walk and once per listed element, so each number goes down
        // by exactly one.
        for (const auto& properties : listed)
            properties->setType(
                std::to_string(std::int64_t(LeadingPageNumber(properties->type())) - 1));
    } catch (...) {
        ShowError("ReNumberPageSpecificMapElements - ", step);
    }
}

// Adds a feature class to the map as a layer drawn in black outline with no fill, so the layers
// beneath stay visible through its polygons. There is no handler here, so failures reach the
// caller.
ComPtr<IFeatureLayer> AddGeneratedLayer(const ComPtr<IHostDataFrame>& map,
                                        const ComPtr<IHostFeatureClass>& featureClass) {
    auto outline = host::carto::HostSimpleLineSymbol::create();
    outline->setColor(host::carto::HostRgbColor::create(0, 0, 0));
    outline->setWidth(1.0);
    auto hollow = host::carto::HostSimpleFillSymbol::create();
    hollow->setStyle(host::carto::fillHollow);
    auto noColor = host::carto::HostRgbColor::create();
    // The fill colour is marked as no colour in addition to the hollow style.
    noColor->setNullColor(true);
    hollow->setColor(noColor);
    hollow->setOutline(outline);
    auto renderer = host::carto::HostSimpleRenderer::create();
    renderer->setSymbol(hollow);

    auto layer = host::carto::HostFeatureLayer::create();
    model::Query<IHostFeatureLayerDisplay>(layer.get())->setRenderer(renderer);
    layer->setFeatureClass(featureClass);
    // The layer takes the alias of its feature class as its name, so that is the name to search
    // for with FindFeatureLayerByName.
    model::Query<IHostLayer>(layer.get())
        ->setName(model::Query<IHostRowClassInfo>(featureClass.get())->aliasName());
    // The layer joins the map last, when its symbol, data and name are already in place, so the
    // map never holds a half-prepared layer.
    need(map.get())->addLayer(model::Query<IHostLayer>(layer.get()));
    return model::Query<IFeatureLayer>(layer.get());
}

} // namespace kolt
