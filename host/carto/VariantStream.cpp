// The variant stream's framing. Every value starts with a one-byte tag; numbers are stored
// little-endian with their exact bits, texts as UTF-16 code units (so any text round-trips),
// objects with a length so a reader can always find the next value.
#include "host/carto/CartoInternal.h"
#include "host/com/Bstr.h"
#include "host/com/Guid.h"
#include "host/com/Runtime.h"

#include <cstring>

namespace host::carto {
namespace {

using namespace detail;

// Stores variants in a growing byte buffer as tagged frames and reads them back. The public write
// and read wrap writeValue and readValue, which switch on the type and pass objects either to a
// component's own Save and Load or to saveHostObject and loadHostObject. A component saves into a
// fresh stream whose bytes are then framed here, but loads from a view of this same buffer,
// bounded by its frame. When a value fails, write cuts the buffer back and read restores its
// position.
enum Tag : std::uint8_t {
    // These numbers are part of the stored bytes; changing one makes existing streams unreadable.
    tagEmpty = 0,
    tagNull = 1,
    tagI2 = 2,
    tagI4 = 3,
    tagR4 = 4,
    tagR8 = 5,
    tagDate = 7,
    tagText = 8,
    tagError = 10,
    tagBool = 11,
    tagByte = 17,
    tagBytes = 0x40,      // a byte array
    tagNothing = 0x80,    // a null object reference; then its variant type
    tagComponent = 0x81,  // variant type, persistence ID, length, body
    tagHostObject = 0x82, // variant type, length, the host object's form
};

constexpr char source[] = "IHostVariantStream";

// Objects inside objects, however they are framed.
thread_local int nesting = 0;
constexpr char tooDeep[] = "The stream is nested too deeply";

using Buffer = std::shared_ptr<std::vector<std::uint8_t>>;
// As end_, this means the stream runs to the buffer's current size and so grows with each write.
constexpr std::size_t wholeBuffer = std::size_t(-1);

// Writes append to the buffer while reads advance at_, which starts at the beginning, so a stream
// can be written and then read without rewinding.
class VariantStream final : public Object<IHostVariantStream, IHostVariantStreamBuffer> {
public:
    VariantStream() = default;
    explicit VariantStream(std::vector<std::uint8_t> bytes)
        : data_(std::make_shared<std::vector<std::uint8_t>>(std::move(bytes))) {}
    // Reads one frame of another stream's bytes in place.
    VariantStream(Buffer buffer, std::size_t begin, std::size_t end)
        : data_(std::move(buffer)), begin_(begin), end_(end), at_(begin) {}

    void write(const host::com::Variant& value) override {
        // A view shares its parent's buffer, so an append would land after all of the parent's
        // data, not inside the frame.
        if (end_ != wholeBuffer)
            fail(E_FAIL, source, "The stream is open for reading only");
        // A failing value leaves nothing of itself behind.
        std::size_t mark = data_->size();
        try {
            writeValue(value.raw());
        } catch (...) {
            // Needed because a tag may already be in the buffer when putBlock refuses the size.
            data_->resize(mark);
            throw;
        }
    }
    host::com::Variant read() override {
        std::size_t mark = at_;
        try {
            return readValue();
        } catch (...) {
            // The next read then starts at the same tag again, not in the middle of a value.
            at_ = mark;
            throw;
        }
    }
    // Returns the stream's whole range, whether or not it has been read; at_ plays no part.
    std::vector<std::uint8_t> bytes() const override {
        return {data_->begin() + std::ptrdiff_t(begin_), data_->begin() + std::ptrdiff_t(end())};
    }
    bool atEnd() const override { return at_ >= end(); }
    // Relative to the frame: with begin_ 40 and at_ 52 this gives 12.
    std::size_t position() const override { return at_ - begin_; }

private:
    // Copies the value in the machine's own byte order, so the little-endian format relies on a
    // little-endian machine.
    template <class T> void put(T v) {
        std::uint8_t b[sizeof(T)];
        std::memcpy(b, &v, sizeof(T));
        data_->insert(data_->end(), b, b + sizeof(T));
    }
    void putBlock(const std::uint8_t* p, std::size_t n) {
        // The length field has 32 bits; a larger size would be cut short and the reader would lose
        // its place.
        if (n > 0xffffffffu)
            fail(E_INVALIDARG, source, "Value too large for the stream");
        // Three bytes of data therefore take seven: 03 00 00 00, then the data.
        put<std::uint32_t>(std::uint32_t(n));
        data_->insert(data_->end(), p, p + n);
    }
    void putText(const std::string& utf8) {
        putBlock(reinterpret_cast<const std::uint8_t*>(utf8.data()), utf8.size());
    }

    const std::uint8_t* base() const { return data_->data(); }
    std::size_t end() const { return end_ == wholeBuffer ? data_->size() : end_; }
    template <class T> T get() {
        need(sizeof(T));
        T v;
        std::memcpy(&v, base() + at_, sizeof(T));
        at_ += sizeof(T);
        return v;
    }
    void need(std::size_t n) const {
        // Comparing the remaining space with n avoids at_ + n, which could wrap round for a huge
        // n. The first test keeps the subtraction from going below zero.
        if (at_ > end() || end() - at_ < n)
            fail(E_FAIL, source, "Read past the end of the stream");
    }
    // A block's place in the stream, skipped over.
    std::pair<std::size_t, std::size_t> skipBlock() {
        auto n = get<std::uint32_t>();
        // Checks the length before anyone uses it, so a damaged one fails here and getBlock never
        // tries to allocate that much.
        need(n);
        std::size_t from = at_;
        at_ += n;
        return {from, at_};
    }
    std::vector<std::uint8_t> getBlock() {
        auto [from, to] = skipBlock();
        return {base() + from, base() + to};
    }
    std::string getText() {
        auto b = getBlock();
        return std::string(b.begin(), b.end());
    }

    void writeObject(VARTYPE vt, IUnknown* object) {
        if (!object) {
            put<std::uint8_t>(tagNothing);
            // The type is kept so that a null dispatch reference and a null unknown reference read
            // back as different variants.
            put<std::uint16_t>(vt);
            return;
        }
        // Nothing is written that could not be read again.
        thread_local int writing = 0;
        // The count cannot be a member: each nested component saves into its own new stream, where
        // a member would start from zero again.
        NestingGuard guard(writing, source, tooDeep);
        ComPtr<IPersistVariant> persist;
        object->QueryInterface(IPersistVariant::iid, persist.putVoid());
        // An object that can persist itself takes this path; the rest must have a host form, or
        // saveHostObject throws.
        if (persist) {
            ComPtr<IHostUid> uid;
            host::com::throwIfFailed(persist->get_ID(uid.put()), "IPersistVariant::ID");
            std::string id = host::com::need(uid.get())->value();
            // Saving into a separate stream gives the body's length before its header is written.
            auto sub = makeObject<VariantStream>();
            host::com::throwIfFailed(persist->Save(sub.get()), "IPersistVariant::Save");
            put<std::uint8_t>(tagComponent);
            put<std::uint16_t>(vt);
            putText(id);
            putBlock(sub->data_->data(), sub->data_->size());
            return;
        }
        auto form = saveHostObject(object);
        put<std::uint8_t>(tagHostObject);
        put<std::uint16_t>(vt);
        putBlock(form.data(), form.size());
    }

    void writeValue(const VARIANT& v) {
        switch (v.vt) {
        case VT_EMPTY:
            put<std::uint8_t>(tagEmpty);
            return;
        case VT_NULL:
            put<std::uint8_t>(tagNull);
            return;
        case VT_I2:
            put<std::uint8_t>(tagI2);
            put<std::int16_t>(v.iVal);
            return;
        case VT_I4:
            put<std::uint8_t>(tagI4);
            put<std::int32_t>(v.lVal);
            return;
        case VT_R4:
            put<std::uint8_t>(tagR4);
            put<float>(v.fltVal);
            return;
        case VT_R8:
            put<std::uint8_t>(tagR8);
            put<double>(v.dblVal);
            return;
        case VT_DATE:
            put<std::uint8_t>(tagDate);
            put<double>(v.date);
            return;
        case VT_BSTR: {
            put<std::uint8_t>(tagText);
            // A null string is stored as a zero-length text. Lengths count UTF-16 units, so "AB"
            // has n = 2 and a four-byte block.
            UINT n = v.bstrVal ? SysStringLen(v.bstrVal) : 0;
            putBlock(reinterpret_cast<const std::uint8_t*>(v.bstrVal), std::size_t(n) * 2);
            return;
        }
        case VT_ERROR:
            put<std::uint8_t>(tagError);
            put<std::int32_t>(v.scode);
            return;
        case VT_BOOL:
            put<std::uint8_t>(tagBool);
            put<std::int16_t>(v.boolVal);
            return;
        case VT_UI1:
            put<std::uint8_t>(tagByte);
            put<std::uint8_t>(v.bVal);
            return;
        case VT_UNKNOWN:
        case VT_DISPATCH:
            // Both types fit here because punkVal and pdispVal share storage and IDispatch derives
            // from IUnknown.
            writeObject(v.vt, v.punkVal);
            return;
        case VT_ARRAY | VT_UI1: {
            auto bytes = host::com::Variant(v).toBytes();
            put<std::uint8_t>(tagBytes);
            putBlock(bytes.data(), bytes.size());
            return;
        }
        default:
            // A reference to a variant is stored as the value it points at and reads back as a
            // plain value. References to other types, such as VT_BYREF with VT_I4, are refused.
            if ((v.vt & VT_BYREF) && v.pvarVal && (v.vt & VT_TYPEMASK) == VT_VARIANT) {
                writeValue(*v.pvarVal);
                return;
            }
            fail(DISP_E_BADVARTYPE, source, "The stream cannot store this type of value");
        }
    }

    static host::com::Variant objectVariant(VARTYPE vt, const ComPtr<IUnknown>& object) {
        if (vt == VT_DISPATCH) {
            if (!object)
                return host::com::Variant::nothing();
            ComPtr<IDispatch> d;
            object->QueryInterface(IDispatch::iid, d.putVoid());
            // An object that does not answer IDispatch falls through and is returned as
            // VT_UNKNOWN, not lost.
            if (d)
                return host::com::Variant(d.get());
        }
        VARIANT raw;
        VariantInit(&raw);
        raw.vt = VT_UNKNOWN;
        raw.punkVal = object.get();
        return host::com::Variant(raw); // copies, taking its own reference
    }

    host::com::Variant readValue() {
        auto tag = get<std::uint8_t>();
        switch (tag) {
        case tagEmpty:
            return {};
        case tagNull:
            return host::com::Variant::null();
        case tagI2:
            return host::com::Variant(get<std::int16_t>());
        case tagI4:
            return host::com::Variant(get<std::int32_t>());
        case tagR4:
            return host::com::Variant(get<float>());
        case tagR8:
            return host::com::Variant(get<double>());
        case tagDate:
            return host::com::Variant::date(get<double>());
        case tagText: {
            auto b = getBlock();
            // Each UTF-16 unit takes two bytes, so an odd length cannot be a text.
            if (b.size() % 2)
                fail(E_FAIL, source, "The stream is damaged");
            std::u16string text(b.size() / 2, u'\0');
            // An empty vector may give a null pointer, which memcpy must not receive even for zero
            // bytes.
            if (!b.empty())
                std::memcpy(text.data(), b.data(), b.size());
            VARIANT raw;
            VariantInit(&raw);
            raw.vt = VT_BSTR;
            // Passing the length keeps any zero units inside the text.
            raw.bstrVal = SysAllocStringLen(text.data(), UINT(text.size()));
            return host::com::Variant::attach(raw);
        }
        case tagError: {
            VARIANT raw;
            VariantInit(&raw);
            raw.vt = VT_ERROR;
            raw.scode = get<std::int32_t>();
            return host::com::Variant::attach(raw);
        }
        case tagBool:
            return host::com::Variant(get<std::int16_t>() != 0);
        case tagByte: {
            VARIANT raw;
            VariantInit(&raw);
            raw.vt = VT_UI1;
            raw.bVal = get<std::uint8_t>();
            return host::com::Variant::attach(raw);
        }
        case tagBytes: {
            auto b = getBlock();
            return host::com::Variant::bytes(b);
        }
        case tagNothing: {
            auto vt = get<std::uint16_t>();
            return objectVariant(vt, nullptr);
        }
        case tagComponent: {
            auto vt = get<std::uint16_t>();
            std::string id = getText();
            // The whole frame is consumed before the object loads: a load that reads less
            // than was saved shifts nothing after it.
            auto [from, to] = skipBlock();
            // Component and host object frames share this count, so mixing the two kinds gains no
            // extra depth.
            NestingGuard guard(nesting, source, tooDeep);
            CLSID clsid = host::com::clsidFromString(id);
            auto object = host::com::createInstance(clsid, IPersistVariant::iid);
            ComPtr<IPersistVariant> persist = object.as<IPersistVariant>();
            // The sub-stream shares ownership of the buffer and holds offsets, not pointers, so it
            // stays usable if the component keeps it or the buffer is reallocated.
            auto sub = makeObject<VariantStream>(data_, from, to);
            host::com::throwIfFailed(persist->Load(sub.get()), "IPersistVariant::Load");
            return objectVariant(vt, object);
        }
        case tagHostObject: {
            auto vt = get<std::uint16_t>();
            // Unlike a component, a host object is loaded from its own copy of the frame's bytes.
            auto body = getBlock();
            NestingGuard guard(nesting, source, tooDeep);
            return objectVariant(vt, loadHostObject(body));
        }
        default:
            fail(E_FAIL, source, "The stream is damaged");
        }
    }

    // Shared with the sub-streams reading frames of it; a sub-stream reads [begin_, end_).
    Buffer data_ = std::make_shared<std::vector<std::uint8_t>>();
    std::size_t begin_ = 0, end_ = wholeBuffer;
    // Counts from the start of the shared buffer, so a view begins at begin_, not zero.
    std::size_t at_ = 0;
};

} // namespace

ComPtr<IHostVariantStream> HostVariantStream::create() {
    return ComPtr<IHostVariantStream>(
        static_cast<IHostVariantStream*>(makeObject<VariantStream>().get()));
}

// Reading starts at the first byte. The stream owns its buffer and is not a bounded view, so it
// also accepts writes, which go after the given bytes.
ComPtr<IHostVariantStream> HostVariantStream::fromBytes(std::vector<std::uint8_t> bytes) {
    return ComPtr<IHostVariantStream>(
        static_cast<IHostVariantStream*>(makeObject<VariantStream>(std::move(bytes)).get()));
}

} // namespace host::carto
