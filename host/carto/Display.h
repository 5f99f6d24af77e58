// Displays and their transformations: how a view maps its world (page units on the layout,
// map units in a data frame) onto a device.
#pragma once

#include "host/carto/Forward.h"

struct IHostDisplayTransform : IUnknown {
    PV_IID("{A39F31E5-DBB8-4AF7-AA9A-880C73014D01}");
    // The visible extent, a new envelope centred on the view centre. For a data frame it
    // has the frame's proportions, whatever was set.
    virtual host::ComPtr<IHostEnvelope> visibleBounds() const = 0;
    // Fitted to the device frame's proportions about the envelope's centre; an empty
    // envelope throws host::Error.
    virtual void setVisibleBounds(const host::ComPtr<IHostEnvelope>& extent) = 0;
    // Degrees, counter-clockwise positive, about the view centre.
    virtual double rotation() const = 0;
    virtual void setRotation(double degrees) = 0;
    // Map scale 1:n (world metres per metre on the device's page).
    virtual double scaleRatio() const = 0;
    // Keeps the centre; a non-positive or non-finite scale throws host::Error.
    virtual void setScaleRatio(double scale) = 0;
    virtual int units() const = 0; // host::geometry::Unit
    // The device rectangle the view draws into, pixels.
    virtual host::carto::DeviceRect deviceFrame() const = 0;
    virtual double resolution() const = 0; // dots per inch
    // World <-> device, rotation included.
    virtual host::carto::PagePoint toDevice(double x, double y) const = 0;
    virtual host::carto::PagePoint fromDevice(double x, double y) const = 0;
    // World units per point on the device (text and marker sizes in world units).
    virtual double worldPerPoint() const = 0;
};

struct IHostDisplay : IUnknown {
    PV_IID("{74071D8D-1D9E-4285-BDA7-DB5D2039D90E}");
    virtual host::ComPtr<IHostDisplayTransform> displayTransform() = 0;
};

struct IHostOutputQuality : IUnknown {
    PV_IID("{F92177F8-42F6-4E05-8DA6-37A49A0C01DE}");
    virtual int resampleRatio() const = 0; // 1 = full quality
    virtual void setResampleRatio(int value) = 0;
};

// Polled by long operations; true asks them to stop.
struct IHostTrackCancel : IUnknown {
    PV_IID("{0E112A71-C02A-47D7-A2E6-E57FC25CF6AC}");
    virtual bool cancelled() const = 0;
    virtual void cancel() = 0;
    virtual void reset() = 0;
};

namespace host::carto {
struct HostCancelTracker {
    static ComPtr<IHostTrackCancel> create();
};
} // namespace host::carto
