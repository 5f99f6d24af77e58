// Colours, fonts and symbols. Symbols are values: every host `symbol()` / `setSymbol()`
// copies, and `IHostCopy::copy()` on a symbol is a deep copy (colours, outlines, fonts).
#pragma once

#include "host/carto/Forward.h"

#include <string>

struct IHostColor : IUnknown {
    PV_IID("{14239BE9-F65E-4850-ADDA-0A2AF108E558}");
    // Packed 0x00BBGGRR.
    virtual std::uint32_t rgb() const = 0;
    virtual void setRgb(std::uint32_t rgb) = 0;
    // A null colour draws nothing (a fill with it is hollow).
    virtual bool nullColor() const = 0;
    virtual void setNullColor(bool value) = 0;
};

struct IHostRgbColor : IHostColor {
    PV_IID("{8D40698C-6F5F-4F1D-8789-8A2836E22FF2}");
    using Base = IHostColor;
    virtual int red() const = 0; // 0-255
    virtual void setRed(int value) = 0;
    virtual int green() const = 0;
    virtual void setGreen(int value) = 0;
    virtual int blue() const = 0;
    virtual void setBlue(int value) = 0;
};

struct IHostGrayColor : IHostColor {
    PV_IID("{7169AD6D-F9E7-45A5-A5BD-559670EC9E58}");
    using Base = IHostColor;
    virtual int level() const = 0; // 0 black - 255 white
    virtual void setLevel(int value) = 0;
};

// A font as text symbols name it (ours).
struct IHostFont : IUnknown {
    PV_IID("{23B53A25-58B1-45CB-ACBD-128A7AE457E3}");
    virtual std::string name() const = 0;
    virtual void setName(const std::string& value) = 0;
    virtual double size() const = 0; // points
    virtual void setSize(double value) = 0;
    virtual bool bold() const = 0;
    virtual void setBold(bool value) = 0;
    virtual bool italic() const = 0;
    virtual void setItalic(bool value) = 0;
};

struct IHostSymbol : IUnknown {
    PV_IID("{F3435802-5779-11D0-98BF-00805F7CED21}");
};

struct IHostTextSymbol : IHostSymbol {
    PV_IID("{A80B5E91-7F9C-11D0-9410-080009EEBECB}");
    using Base = IHostSymbol;
    virtual host::ComPtr<IHostFont> font() const = 0;              // a copy
    virtual void setFont(const host::ComPtr<IHostFont>& font) = 0; // copies
    virtual double size() const = 0;                               // points; the font's size
    virtual void setSize(double value) = 0;
    virtual host::ComPtr<IHostColor> color() const = 0;               // a copy
    virtual void setColor(const host::ComPtr<IHostColor>& color) = 0; // copies
    virtual int horizontalAlignment() const = 0;                      // codes.h HorizontalAlignment
    virtual void setHorizontalAlignment(int value) = 0;
    virtual int verticalAlignment() const = 0; // codes.h VerticalAlignment
    virtual void setVerticalAlignment(int value) = 0;
    // Degrees, counter-clockwise, added to the element's own turn.
    virtual double angle() const = 0;
    virtual void setAngle(double degrees) = 0;
};

// Offsets of the text from its anchor, in points (ours).
struct IHostTextSymbol2 : IHostTextSymbol {
    PV_IID("{2B79B14E-34E3-4977-81D3-7D7C3817A5BA}");
    using Base = IHostTextSymbol;
    virtual double xOffset() const = 0;
    virtual void setXOffset(double points) = 0;
    virtual double yOffset() const = 0;
    virtual void setYOffset(double points) = 0;
};

struct IHostMarkerSymbol : IHostSymbol {
    PV_IID("{1B34304A-CF6D-4B86-BD4F-DC0D24EA16E9}");
    using Base = IHostSymbol;
    virtual host::ComPtr<IHostColor> color() const = 0;
    virtual void setColor(const host::ComPtr<IHostColor>& color) = 0;
    virtual double size() const = 0; // points
    virtual void setSize(double value) = 0;
    virtual double angle() const = 0; // degrees, counter-clockwise
    virtual void setAngle(double degrees) = 0;
};

struct IHostSimpleMarkerSymbol : IHostMarkerSymbol {
    PV_IID("{0EA9F49E-C078-4EC9-BF85-3011BEF9FDC2}");
    using Base = IHostMarkerSymbol;
    virtual int style() const = 0; // codes.h SimpleMarkerStyle
    virtual void setStyle(int value) = 0;
};

struct IHostLineSymbol : IHostSymbol {
    PV_IID("{02F106E4-C0AD-4E4D-8E36-EDC556530ABF}");
    using Base = IHostSymbol;
    virtual host::ComPtr<IHostColor> color() const = 0;
    virtual void setColor(const host::ComPtr<IHostColor>& color) = 0;
    virtual double width() const = 0; // points; 1 when new
    virtual void setWidth(double value) = 0;
};

struct IHostSimpleLineSymbol : IHostLineSymbol {
    PV_IID("{C64ED601-82E4-49ED-9EB8-0A7DFEAABF40}");
    using Base = IHostLineSymbol;
    virtual int style() const = 0; // codes.h SimpleLineStyle
    virtual void setStyle(int value) = 0;
};

struct IHostFillSymbol : IHostSymbol {
    PV_IID("{7F350E43-359A-4E5F-8664-0877D34B21A6}");
    using Base = IHostSymbol;
    virtual host::ComPtr<IHostColor> color() const = 0;
    virtual void setColor(const host::ComPtr<IHostColor>& color) = 0;
    // Null: no outline.
    virtual host::ComPtr<IHostLineSymbol> outline() const = 0;
    virtual void setOutline(const host::ComPtr<IHostLineSymbol>& outline) = 0;
};

struct IHostSimpleFillSymbol : IHostFillSymbol {
    PV_IID("{2B4DBC43-3347-4624-A6B3-C585787A7F5A}");
    using Base = IHostFillSymbol;
    virtual int style() const = 0; // codes.h SimpleFillStyle
    virtual void setStyle(int value) = 0;
};

// Parallel hatch lines drawn with lineSymbol over the fill colour.
struct IHostLineFillSymbol : IHostFillSymbol {
    PV_IID("{D65A099D-BDE7-415B-B1EB-F0E0079D37B9}");
    using Base = IHostFillSymbol;
    virtual double angle() const = 0; // degrees, counter-clockwise from east
    virtual void setAngle(double degrees) = 0;
    virtual double separation() const = 0; // points between hatch lines
    virtual void setSeparation(double points) = 0;
    virtual double offset() const = 0; // points
    virtual void setOffset(double points) = 0;
    virtual host::ComPtr<IHostLineSymbol> lineSymbol() const = 0;
    virtual void setLineSymbol(const host::ComPtr<IHostLineSymbol>& symbol) = 0;
};

// How a feature layer draws its features.
struct IHostFeatureRenderer : IUnknown {
    PV_IID("{A489F9F6-E597-4018-975D-94825BDC34EF}");
};

struct IHostSimpleRenderer : IHostFeatureRenderer {
    PV_IID("{1D95BDA0-4620-4412-9D7C-4C35C43758D5}");
    using Base = IHostFeatureRenderer;
    virtual host::ComPtr<IHostSymbol> symbol() const = 0;                // a copy
    virtual void setSymbol(const host::ComPtr<IHostSymbol>& symbol) = 0; // copies
};

namespace host::carto {

// Creatable classes; each new object answers IHostCopy (a deep copy).
struct HostRgbColor {
    static ComPtr<IHostRgbColor> create(int red = 0, int green = 0, int blue = 0);
};
struct HostGrayColor {
    static ComPtr<IHostGrayColor> create(int level = 0);
};
struct HostFont {
    // "Arial" 10 pt when new.
    static ComPtr<IHostFont> create();
};
struct HostTextSymbol {
    // Black "Arial" 10 pt, left, baseline, angle 0.
    static ComPtr<IHostTextSymbol> create();
};
struct HostSimpleMarkerSymbol {
    static ComPtr<IHostSimpleMarkerSymbol> create(); // black circle, 8 pt
};
struct HostSimpleLineSymbol {
    static ComPtr<IHostSimpleLineSymbol> create(); // black solid, 1 pt
};
struct HostSimpleFillSymbol {
    static ComPtr<IHostSimpleFillSymbol> create(); // grey solid, black 1 pt outline
};
struct HostHatchFillSymbol {
    static ComPtr<IHostLineFillSymbol> create(); // black lines 45 degrees, 5 pt apart
};
struct HostSimpleRenderer {
    static ComPtr<IHostSimpleRenderer> create();
};

// A deep copy of any host symbol, colour or font (null gives null).
ComPtr<IUnknown> copyObject(IUnknown* object);
template <class T> ComPtr<T> copyAs(T* object) {
    return copyObject(object).template as<T>();
}

// Colour parts of a colour object (null colour or null object: alpha 0).
struct Rgba {
    double red = 0, green = 0, blue = 0, alpha = 1; // 0-1
};
Rgba rgbaOf(IHostColor* color);

} // namespace host::carto
