// Graphic elements of the layout and of a data frame's graphics. Every element answers
// IHostElement, IHostElementProperties, IHostTransform and IHostCopy. Geometry goes in and
// out as copies.
#pragma once

#include "host/carto/Display.h"
#include "host/carto/Symbols.h"

#include <string>
#include <vector>

struct IHostDataFrame;

struct IHostElement : IUnknown {
    PV_IID("{9B001319-9ED7-11D0-859E-0800091A2A72}");
    virtual host::ComPtr<IHostGeometry> geometry() const = 0; // a copy
    // Copies; a frame element's polygon is normalised to LL, UL, UR, LR. Throws on a
    // geometry of the wrong kind.
    virtual void setGeometry(const host::ComPtr<IHostGeometry>& geometry) = 0;
    // A new envelope around what is drawn, in the display's world units (page units on
    // the layout), with real text extents.
    virtual host::ComPtr<IHostEnvelope>
    queryBounds(const host::ComPtr<IHostDisplay>& display) const = 0;
};

struct IHostElementProperties : IUnknown {
    PV_IID("{F560E0A3-5CF0-4445-A3BE-314DF1BB20CF}");
    virtual std::string name() const = 0;
    virtual void setName(const std::string& value) = 0;
    // Free text, "" when new; the host never writes it.
    virtual std::string type() const = 0;
    virtual void setType(const std::string& value) = 0;
    // VT_EMPTY until set.
    virtual host::com::Variant customProperty() const = 0;
    virtual void setCustomProperty(const host::com::Variant& value) = 0;
};

// Point geometry: the text's anchor. Rotating the element turns anchor and text.
struct IHostTextElement : IUnknown {
    PV_IID("{EB5D8771-4CAF-4EBE-8685-C4E447CA1440}");
    virtual std::string text() const = 0;
    virtual void setText(const std::string& value) = 0;
    virtual host::ComPtr<IHostTextSymbol> symbol() const = 0;                // a copy
    virtual void setSymbol(const host::ComPtr<IHostTextSymbol>& symbol) = 0; // copies
    // Degrees counter-clockwise the text is turned about its anchor.
    virtual double angle() const = 0;
    virtual void setAngle(double degrees) = 0;
};

struct IHostFillShapeElement : IUnknown {
    PV_IID("{CD37A84B-E02D-4095-BACA-2C17F0401DE4}");
    virtual host::ComPtr<IHostFillSymbol> symbol() const = 0;
    virtual void setSymbol(const host::ComPtr<IHostFillSymbol>& symbol) = 0;
};

// Kind tests.
struct IHostPolygonElement : IUnknown {
    PV_IID("{46ACA390-95BA-4BD6-A7C8-76AA5F558FE0}");
};
struct IHostRectangleElement : IUnknown {
    PV_IID("{B2B425C9-723A-4312-B1B1-E9CF5B695C86}");
};

struct IHostLineElement : IUnknown {
    PV_IID("{E335586A-0076-48D7-A7BC-B615FD651320}");
    virtual host::ComPtr<IHostLineSymbol> symbol() const = 0;
    virtual void setSymbol(const host::ComPtr<IHostLineSymbol>& symbol) = 0;
};

struct IHostMarkerElement : IUnknown {
    PV_IID("{C9FE7282-AEE9-412D-B957-4BC97E6C3163}");
    virtual host::ComPtr<IHostMarkerSymbol> symbol() const = 0;
    virtual void setSymbol(const host::ComPtr<IHostMarkerSymbol>& symbol) = 0;
};

struct IHostGroupElement : IUnknown {
    PV_IID("{DBB3C380-1417-4C70-9E71-DBAF3F3ECC73}");
    virtual int elementCount() const = 0;
    virtual host::ComPtr<IHostElement> element(int index) const = 0;        // 0-based
    virtual void addElement(const host::ComPtr<IHostElement>& element) = 0; // holds the object
    virtual void clearElements() = 0;
};

// Kind test for elements that frame something (map frames).
struct IHostFrameElement : IUnknown {
    PV_IID("{E08022C0-E2C8-484D-A7D4-EADE58096BB0}");
    virtual bool border() const = 0; // a thin black outline is drawn
    virtual void setBorder(bool value) = 0;
};

// A frame on the layout showing a data frame.
struct IHostDataFrameElement : IUnknown {
    PV_IID("{BA72435F-3685-4D6A-B21C-30D3E69421EE}");
    virtual host::ComPtr<IHostDataFrame> dataFrame() const = 0;
    virtual void setDataFrame(const host::ComPtr<IHostDataFrame>& frame) = 0;
    // The unrotated visible rectangle about the view centre, map units, a new envelope;
    // its corners LL, UL, UR, LR pair with the page polygon's vertices 0-3.
    virtual host::ComPtr<IHostEnvelope> mapBounds() const = 0;
};

struct IHostDataGraphAxis : IUnknown {
    PV_IID("{EBF2B326-0922-47C7-A41C-243188E26420}");
    virtual bool autoMinimum() const = 0;
    virtual void setAutoMinimum(bool value) = 0;
    virtual bool autoMaximum() const = 0;
    virtual void setAutoMaximum(bool value) = 0;
    virtual double minimum() const = 0;
    virtual void setMinimum(double value) = 0;
    virtual double maximum() const = 0;
    virtual void setMaximum(double value) = 0;
};

// A minimal graph: two axes, 1 vertical and 2 horizontal.
struct IHostDataGraph : IUnknown {
    PV_IID("{94E86205-9431-4381-BC7B-7D3D73949E50}");
    virtual host::ComPtr<IHostDataGraphAxis> axis(int index) const = 0; // 1 or 2
    virtual std::string title() const = 0;
    virtual void setTitle(const std::string& value) = 0;
    virtual void update(const host::ComPtr<IHostTrackCancel>& tracker) = 0;
    virtual int updateCount() const = 0;
};

struct IHostDataGraphElement : IUnknown {
    PV_IID("{4AB1CA67-4421-4774-8571-8DFEDFF4C073}");
    virtual host::ComPtr<IHostDataGraph> graph() const = 0;
};

namespace host::carto {

// Element classes. New elements have no geometry unless said, an empty name and type.
struct HostTextElement {
    static ComPtr<IHostElement> create(); // default text symbol, text ""
};
struct HostPolygonElement {
    static ComPtr<IHostElement> create(); // simple fill symbol
};
struct HostRectangleElement {
    static ComPtr<IHostElement> create();
};
struct HostLineElement {
    static ComPtr<IHostElement> create();
};
struct HostMarkerElement {
    static ComPtr<IHostElement> create();
};
struct HostGroupElement {
    static ComPtr<IHostElement> create();
};
// Shows a data frame; with frame null a new data frame is made for it.
struct HostDataFrameElement {
    static ComPtr<IHostElement> create(const ComPtr<IHostDataFrame>& frame = nullptr);
};
struct HostDataGraphElement {
    static ComPtr<IHostElement> create();
};

} // namespace host::carto
