// The variant stream that extensions and model objects persist themselves into.
//
// Each value is framed: a type tag, then the value. Component objects are written as their
// persistence ID and a length-prefixed body from their own save; reading creates the object
// by its programmatic id, lets it load from a sub-stream bounded by the frame and then
// skips to the frame's end, so an object reading less than it wrote shifts nothing.
// Host objects (geometries, symbols, colours, elements) and null references have tags of
// their own.
#pragma once

#include "host/carto/Forward.h"

#include <string>
#include <vector>

struct IHostVariantStream : IUnknown {
    PV_IID("{67A4D650-69E0-11D2-8500-0000F875B9C6}");
    // Throws host::Error for a type it cannot store or an object whose save fails.
    virtual void write(const host::com::Variant& value) = 0;
    // Throws host::Error past the end or on damaged framing.
    virtual host::com::Variant read() = 0;
};

// Ours: the bytes behind a stream.
struct IHostVariantStreamBuffer : IUnknown {
    PV_IID("{13DB0A36-9EFC-4D29-B7EE-1952DF69DD93}");
    virtual std::vector<std::uint8_t> bytes() const = 0;
    virtual bool atEnd() const = 0;
    virtual std::size_t position() const = 0;
};

namespace host::carto {

struct HostVariantStream {
    // Empty, for writing.
    static ComPtr<IHostVariantStream> create();
    // Reads what another stream wrote.
    static ComPtr<IHostVariantStream> fromBytes(std::vector<std::uint8_t> bytes);
};

// A host object's persisted form, as the stream and the document file store them; throws
// host::Error for an object the host cannot persist.
std::vector<std::uint8_t> saveHostObject(IUnknown* object);
ComPtr<IUnknown> loadHostObject(const std::vector<std::uint8_t>& bytes);

} // namespace host::carto
