// Persistence: the host's unique-identifier object and the binary IPersistVariant that
// model classes implement so the host's variant stream can write and recreate them.
#pragma once

#include "host/com/ComPtr.h"

#include <string>

// A unique-identifier object: "{...}" text must parse as a GUID; any other text is a
// programmatic identifier and setting it fails when that identifier is not registered.
struct IHostUid : IUnknown {
    PV_IID("{1714D59B-FB22-11D1-94A2-080009EEBECB}");
    virtual std::string value() const = 0;       // always the "{...}" form
    virtual void setValue(const std::string&) = 0; // throws host::Error
    virtual GUID guid() const = 0;
};
// Class identifier of HostUid, the creatable unique-identifier object.
constexpr CLSID CLSID_HostUid = makeGuid("{78FF7FA1-FB2F-11D1-94A2-080009EEBECB}");

// The host's variant stream; declared with the map document, where it is implemented.
struct IHostVariantStream;

// Binary form: slots after IUnknown's are ID (get), Load, Save.
struct IPersistVariant : IUnknown {
    PV_IID("{67A4D651-69E0-11D2-8500-0000F875B9C6}");
    using Base = IUnknown;
    virtual HRESULT get_ID(IHostUid** ppUid) = 0;
    virtual HRESULT Load(IHostVariantStream* stream) = 0;
    virtual HRESULT Save(IHostVariantStream* stream) = 0;

protected:
    ~IPersistVariant() = default;
};
