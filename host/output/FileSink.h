// Checked writing of one output file. Every failure (missing folder, no permission, full
// disk) becomes a host::Error, and a file that could not be written completely is removed,
// so an export never leaves a silent empty or truncated file behind.
#pragma once

#include <cairo.h>

#include <cstddef>
#include <string>
#include <vector>

namespace host::output {

class FileSink {
public:
    // Creates or truncates the file; throws host::Error when it cannot be opened.
    FileSink(std::string path, std::string source);
    FileSink(const FileSink&) = delete;
    FileSink& operator=(const FileSink&) = delete;
    // Abandons the file when close() was not reached.
    ~FileSink();

    // Buffers bytes; a failure is remembered and reported by close().
    void write(const void* data, std::size_t size);
    // Flushes and closes; throws host::Error (and removes the file) when any write failed.
    void close();
    // Closes and removes the file without reporting.
    void abandon() noexcept;

    bool failed() const { return error_ != 0; }
    const std::string& path() const { return path_; }

    // For cairo's *_create_for_stream: closure is the FileSink.
    static cairo_status_t cairoWrite(void* closure, const unsigned char* data, unsigned length);

private:
    void flushBuffer();
    [[noreturn]] void raise(int error, const char* what);

    std::string path_;
    std::string source_;
    int fd_ = -1;
    bool regular_ = false; // only regular files are removed on failure (never a device)
    int error_ = 0;
    std::vector<unsigned char> buffer_;
};

} // namespace host::output
