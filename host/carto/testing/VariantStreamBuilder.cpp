/*
 * Carries variants through in-memory streams: the bytes of a written stream open a second one, so
 * reading starts at the first value whatever the position of the written stream.
 */
#include "host/carto/testing/VariantStreamBuilder.h"

namespace host::testing {

ComPtr<IHostVariantStream> streamOf(const std::vector<host::com::Variant>& values) {
    auto out = host::carto::HostVariantStream::create();
    for (const auto& v : values)
        out->write(v);
    return host::carto::HostVariantStream::fromBytes(
        out.as<IHostVariantStreamBuffer>()->bytes());
}

std::vector<host::com::Variant> valuesOf(const ComPtr<IHostVariantStream>& written) {
    auto in = host::carto::HostVariantStream::fromBytes(
        written.as<IHostVariantStreamBuffer>()->bytes());
    auto buffer = in.as<IHostVariantStreamBuffer>();
    std::vector<host::com::Variant> out;
    // The end is tested before each read, so an empty stream gives an empty vector.
    while (!buffer->atEnd())
        out.push_back(in->read());
    return out;
}

} // namespace host::testing
