// Layers: feature layers over feature classes, group layers, the default graphics layer
// and its annotation groups.
#pragma once

#include "host/carto/Graphics.h"
#include "host/carto/Symbols.h"

#include <string>
#include <vector>

struct IHostLayer : IUnknown {
    PV_IID("{2F762FB7-AC3B-4243-88B8-485F377F7A4C}");
    virtual std::string name() const = 0;
    virtual void setName(const std::string& value) = 0;
    virtual bool visible() const = 0;
    virtual void setVisible(bool value) = 0;
    // Full extent of what the layer shows, map units; a new envelope (empty when none).
    virtual host::ComPtr<IHostEnvelope> extent() const = 0;
};

// A layer holding layers (group layers, the default graphics layer).
struct IHostCompositeLayer : IUnknown {
    PV_IID("{1F7BAE17-A853-4E63-B2A1-FF8F182A8A38}");
    virtual int count() const = 0;
    virtual host::ComPtr<IHostLayer> layer(int index) const = 0; // 0-based
};

struct IHostGroupLayer : IUnknown {
    PV_IID("{7504BE14-E4B4-43AC-B998-CC5DF895857E}");
    virtual void add(const host::ComPtr<IHostLayer>& layer) = 0; // appended, holds the object
    virtual void deleteLayer(const host::ComPtr<IHostLayer>& layer) = 0;
    virtual void clear() = 0;
};

struct IHostLayerEnum : IUnknown {
    PV_IID("{5DE643F8-F6FC-4856-9FAF-6F40637DB600}");
    virtual void reset() = 0;
    virtual host::ComPtr<IHostLayer> next() = 0;
};

struct IFeatureLayer : IUnknown {
    PV_IID("{40A9E885-5533-11D0-98BE-00805F7CED21}");
    // Shared, not copied: layers over one class object see the same data.
    virtual host::ComPtr<IHostFeatureClass> featureClass() const = 0;
    virtual void setFeatureClass(const host::ComPtr<IHostFeatureClass>& featureClass) = 0;
    virtual host::ComPtr<IHostFeatureCursor> search(const host::ComPtr<IHostQueryFilter>& filter,
                                                    bool recycling) const = 0;
};

struct IHostFeatureLayerDisplay : IUnknown {
    PV_IID("{E156D7E5-22AF-11D3-9F99-00C04F6BC78E}");
    virtual host::ComPtr<IHostFeatureRenderer> renderer() const = 0;
    virtual void setRenderer(const host::ComPtr<IHostFeatureRenderer>& renderer) = 0;
    virtual bool displayLabels() const = 0;
    virtual void setDisplayLabels(bool value) = 0;
    // The first text field of the class until set.
    virtual std::string labelField() const = 0;
    virtual void setLabelField(const std::string& value) = 0;
    virtual host::ComPtr<IHostTextSymbol> labelSymbol() const = 0;                // a copy
    virtual void setLabelSymbol(const host::ComPtr<IHostTextSymbol>& symbol) = 0; // copies
};

struct IHostFeatureSelection : IUnknown {
    PV_IID("{2A2F4D18-B140-414C-B0EE-90D3EF261619}");
    virtual void clear() = 0;
    // method: codes.h SelectionMethod; justOne takes the first match only.
    virtual void selectFeatures(const host::ComPtr<IHostQueryFilter>& filter, int method,
                                bool justOne) = 0;
    virtual host::ComPtr<IHostSelectionSet> selectionSet() const = 0;
    virtual host::ComPtr<IHostSymbol> selectionSymbol() const = 0;
    virtual void setSelectionSymbol(const host::ComPtr<IHostSymbol>& symbol) = 0;
    virtual bool useSelectionSymbol() const = 0;
    virtual void setUseSelectionSymbol(bool value) = 0;
    // Ours: selected object ids in ascending order.
    virtual std::vector<std::int64_t> selectedIds() const = 0;
};

struct IHostFeatureEnum : IUnknown {
    PV_IID("{631E9472-02DC-4B1C-8689-43CC2F686CFD}");
    virtual void reset() = 0;
    virtual host::ComPtr<IHostFeature> next() = 0;
};

// An annotation group: a sub-layer of a frame's default graphics layer holding map-unit
// texts; answers IHostLayer and IHostGraphicsContainer too.
struct IHostAnnotationGroup : IUnknown {
    PV_IID("{D4C2ED14-80AF-4310-920F-90987BF15BE6}");
    virtual host::ComPtr<IHostLayer> associatedLayer() const = 0;
    virtual void setAssociatedLayer(const host::ComPtr<IHostLayer>& layer) = 0;
};

// The default graphics layer's groups (it also answers IHostLayer, IHostCompositeLayer,
// whose layers are the groups, and IHostGraphicsContainer for its own elements).
struct IHostAnnotationGroups : IUnknown {
    PV_IID("{4A969CA5-8C65-46A0-A3AC-04BE23B32340}");
    // Ours: a new visible group, appended.
    virtual host::ComPtr<IHostLayer> addGroup(const std::string& name) = 0;
    // The first group of that exact name goes; none: nothing happens.
    virtual void deleteGroup(const std::string& name) = 0;
    virtual host::ComPtr<IHostLayer> findGroup(const std::string& name) const = 0;
};

namespace host::carto {

struct HostFeatureLayer {
    static ComPtr<IFeatureLayer> create();
};
struct HostGroupLayer {
    static ComPtr<IHostLayer> create();
};

} // namespace host::carto
