// Data frames (maps), their list, standalone tables.
#pragma once

#include "host/carto/ActiveView.h"
#include "host/carto/Layers.h"

#include <string>

struct IHostDataFrame : IUnknown {
    PV_IID("{E6BDAA75-4D35-11D0-98BE-00805F7CED21}");
    virtual std::string name() const = 0;
    virtual void setName(const std::string& value) = 0;
    virtual int layerCount() const = 0;
    virtual host::ComPtr<IHostLayer> layer(int index) const = 0; // 0 = top
    // Inserts at index 0 (on top); holds the layer object itself.
    virtual void addLayer(const host::ComPtr<IHostLayer>& layer) = 0;
    virtual void deleteLayer(const host::ComPtr<IHostLayer>& layer) = 0;
    // Layers answering the interface named by filter (null: all), group members too when
    // recursive, in drawing order from the top.
    virtual host::ComPtr<IHostLayerEnum> layers(const host::ComPtr<IHostUid>& filter,
                                                bool recursive) const = 0;
    // A copy; null when none.
    virtual host::ComPtr<IHostGeometry> clipGeometry() const = 0;
    // Copies; null clears.
    virtual void setClipGeometry(const host::ComPtr<IHostGeometry>& clip) = 0;
    // 1:n; from the frame element's size in page units and the map units.
    virtual double mapScale() const = 0;
    // Keeps the centre; non-positive throws host::Error.
    virtual void setMapScale(double scale) = 0;
    virtual int mapUnits() const = 0; // host::geometry::Unit
    // The first layer's when never set.
    virtual host::ComPtr<IHostSpatialReference> spatialReference() const = 0;
    virtual void setSpatialReference(const host::ComPtr<IHostSpatialReference>& reference) = 0;
    // The frame's basic graphics layer (IHostLayer, IHostCompositeLayer,
    // IHostGraphicsContainer, IHostAnnotationGroups).
    virtual host::ComPtr<IHostLayer> defaultGraphicsLayer() = 0;
    virtual host::ComPtr<IHostFeatureEnum> selectedFeatures() const = 0;
    virtual void clearSelection() = 0;
};

struct IHostDataFrameList : IUnknown {
    PV_IID("{0D785BB6-AAEC-4D11-8DE6-81E570D87DD8}");
    virtual int count() const = 0;
    virtual host::ComPtr<IHostDataFrame> item(int index) const = 0; // 0-based
};

struct IHostDataFrameRefresh : IUnknown {
    PV_IID("{24FD6D7B-56C3-4770-B8FD-FF3761B63CB4}");
    // Marks the frame's drawing stale.
    virtual void refreshFrame() = 0;
    // Ours: how often refreshFrame ran.
    virtual int refreshFrameCount() const = 0;
};

struct IHostMapTable : IUnknown {
    PV_IID("{E589EB0E-3B98-45A6-9A7F-A05BA51C9409}");
    virtual host::ComPtr<IHostTable> table() const = 0;
    virtual void setTable(const host::ComPtr<IHostTable>& table) = 0;
    virtual std::string name() const = 0;
    virtual void setName(const std::string& value) = 0;
    virtual std::string displayField() const = 0;
    virtual void setDisplayField(const std::string& value) = 0;
};

struct IHostDataFrameTables : IUnknown {
    PV_IID("{DF64CAA4-6DDF-474D-8655-493649B827A1}");
    virtual void addStandaloneTable(const host::ComPtr<IHostMapTable>& table) = 0; // appended
    virtual int standaloneTableCount() const = 0;
    virtual host::ComPtr<IHostMapTable> standaloneTable(int index) const = 0;
    virtual void removeStandaloneTable(const host::ComPtr<IHostMapTable>& table) = 0;
};

namespace host::carto {

// A new frame: name "Layers", no layers, a 1:1 view until it has an extent.
struct HostDataFrame {
    static ComPtr<IHostDataFrame> create();
};
struct HostMapTable {
    static ComPtr<IHostMapTable> create();
};

} // namespace host::carto
