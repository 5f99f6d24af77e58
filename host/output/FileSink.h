// Checked writing of one output file. Every failure (missing folder, no permission, full
// disk) becomes a host::Error, and a file that could not be written completely is removed,
// so an export never leaves a silent empty or truncated file behind.
#pragma once

#include <cairo.h>

#include <cstddef>
#include <map>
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

// The folders a run writes its files into, so the files are on the disk before the run says
// it is done (close and rename leave them in the page cache, where a power loss takes them).
// One syncfs a file system at the end costs less than a sync of each file: the pages' data
// goes out together, and the file systems' journals commit once.
class DiskSync {
public:
    DiskSync() = default;
    DiskSync(const DiskSync&) = delete;
    DiskSync& operator=(const DiskSync&) = delete;
    ~DiskSync();

    // Before the first file of the folder is written: a failed write-back from then on is
    // reported by sync.
    void watch(const std::string& path);
    // The file is complete and in place.
    void add(const std::string& path);
    // Puts the files added since the last call on the disk, each file system once; throws
    // host::Error (source) naming a folder whose files could not be written.
    void sync(const std::string& source);
    // As sync, for a run that fails already.
    void syncQuietly() noexcept;

private:
    struct Folder {
        int fd = -1;
        bool added = false;
    };
    Folder& folder(const std::string& path);
    std::map<std::string, Folder> folders_;
};

} // namespace host::output
