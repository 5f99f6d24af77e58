// Turning a layer's labels into an annotation group of the frame's default graphics layer.
#pragma once

#include "host/carto/Map.h"

#include <string>

struct IHostAnnotationConverter : IUnknown {
    PV_IID("{7D0C1D8D-8DFA-4849-A590-5F6CB7F0D0D2}");
    // storage 0: the frame's default graphics layer; scope 1: the current extent;
    // unplaced: keep labels that could not be placed. reserved is ignored.
    virtual void setup(const host::ComPtr<IHostDataFrame>& frame, int storage, int scope,
                       bool unplaced, const host::ComPtr<IHostTrackCancel>& tracker,
                       const host::ComPtr<IUnknown>& reserved) = 0;
    // The five flags are accepted and ignored (feature-linked storage is not offered).
    virtual void addFeatureLayer(const host::ComPtr<IFeatureLayer>& layer,
                                 const std::string& groupName,
                                 const host::ComPtr<IUnknown>& workspace,
                                 const host::ComPtr<IUnknown>& featureDataset, bool f1, bool f2,
                                 bool f3, bool f4, bool f5, const std::string& text) = 0;
    // Each added layer's labels in the extent become a new visible group of map-unit
    // texts named groupName, associated with the layer, even when its labels are off.
    virtual void convertLabels() = 0;
};

namespace host::carto {
struct HostAnnotationConverter {
    static ComPtr<IHostAnnotationConverter> create();
};
} // namespace host::carto
