/*
 * Gathers the bytes of one output file in memory and hands them to a POSIX descriptor in blocks; a
 * second class pushes finished files out to the disk. In FileSink the first error number sticks:
 * later writes are dropped, and close() throws it after removing a regular file. DiskSync keeps
 * one descriptor per folder, opened by watch() or add(), and sync() visits only folders marked by
 * add().
 */
#include "host/output/FileSink.h"

#include "host/com/Error.h"
#include "host/output/codes.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace host::output {

namespace {
constexpr std::size_t bufferSize = 1 << 16;

HRESULT codeFor(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return E_OUTPUT_PATHNOTFOUND;
    case EACCES:
    case EPERM:
    case EROFS:
        return E_OUTPUT_ACCESSDENIED;
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
        return E_OUTPUT_MEDIUMFULL;
    default:
        return E_OUTPUT_WRITEFAULT;
    }
}

// Writes all of the bytes, through short writes and interruptions; 0 or the error.
int writeAll(int fd, const unsigned char* p, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        // After a short write of 100 out of 300 bytes, the next pass starts at byte 100 with 200
        // left.
        p += n;
        size -= std::size_t(n);
    }
    return 0;
}
} // namespace

FileSink::FileSink(std::string path, std::string source)
    : path_(std::move(path)), source_(std::move(source)) {
    if (path_.empty())
        throw host::Error(E_INVALIDARG, source_, "No export file name set");
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0)
        raise(errno, "Cannot create");
    struct stat st {};
    // A failed fstat also leaves this false, and the file then stays in place on failure.
    regular_ = ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
    buffer_.reserve(bufferSize);
}

FileSink::~FileSink() {
    abandon();
}

void FileSink::write(const void* data, std::size_t size) {
    if (fd_ < 0 || error_)
        return;
    auto* p = static_cast<const unsigned char*>(data);
    // With 65000 bytes held and 1000 arriving, 66000 exceeds 65536, so the held bytes go out
    // first. A large block also triggers this, which keeps it behind the earlier bytes.
    if (buffer_.size() + size > bufferSize)
        flushBuffer();
    if (size >= bufferSize) {
        // Large blocks go straight through.
        if (!error_)
            error_ = writeAll(fd_, p, size);
        return;
    }
    buffer_.insert(buffer_.end(), p, p + size);
}

void FileSink::flushBuffer() {
    if (!error_)
        error_ = writeAll(fd_, buffer_.data(), buffer_.size());
    buffer_.clear();
}

void FileSink::close() {
    if (fd_ < 0)
        return;
    flushBuffer();
    // No fsync: local file systems reserve space at write(), so a full disk shows there,
    // and close() reports what network file systems defer.
    if (::close(fd_) != 0 && !error_)
        error_ = errno;
    // Cleared before raise() throws, so the destructor's abandon() neither closes the descriptor
    // nor unlinks the path again.
    fd_ = -1;
    if (error_) {
        if (regular_)
            ::unlink(path_.c_str());
        raise(error_, "Cannot write");
    }
}

void FileSink::abandon() noexcept {
    if (fd_ < 0)
        return;
    ::close(fd_);
    fd_ = -1;
    if (regular_)
        ::unlink(path_.c_str());
}

cairo_status_t FileSink::cairoWrite(void* closure, const unsigned char* data, unsigned length) {
    auto* sink = static_cast<FileSink*>(closure);
    sink->write(data, length);
    // Bytes that only reached the buffer count as success here; their failure shows on a later
    // call or in close().
    return sink->failed() ? CAIRO_STATUS_WRITE_ERROR : CAIRO_STATUS_SUCCESS;
}

void FileSink::raise(int error, const char* what) {
    throw host::Error(codeFor(error), source_,
                      std::string(what) + " \"" + path_ + "\": " + std::strerror(error));
}

DiskSync::~DiskSync() {
    for (auto& [name, f] : folders_)
        if (f.fd >= 0)
            ::close(f.fd);
}

DiskSync::Folder& DiskSync::folder(const std::string& path) {
    auto slash = path.find_last_of('/');
    // "out/a.pdf" gives "out/" and "a.pdf" gives "."; two spellings of one folder get separate
    // entries.
    std::string name = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    Folder& f = folders_[name];
    // Write-back failures are reported to descriptors opened before them; a folder that
    // could not be opened yet is tried again.
    if (f.fd < 0)
        f.fd = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return f;
}

void DiskSync::watch(const std::string& path) {
    folder(path);
}

void DiskSync::add(const std::string& path) {
    folder(path).added = true;
}

void DiskSync::sync(const std::string& source) {
    std::set<dev_t> synced;
    int error = 0;
    std::string failed;
    for (auto& [name, f] : folders_) {
        if (!f.added)
            continue;
        f.added = false;
        struct stat st {};
        // A folder that cannot be opened holds no file of the run.
        if (f.fd < 0 || ::fstat(f.fd, &st) != 0 || !synced.insert(st.st_dev).second)
            continue;
        // The loop goes on after a failure so the other file systems are still synced; the first
        // error is the one reported.
        if (::syncfs(f.fd) != 0 && !error) {
            error = errno;
            failed = name;
        }
    }
    if (error)
        throw host::Error(codeFor(error), source,
                          "Cannot write the files in \"" + failed +
                              "\" to the disk: " + std::strerror(error));
}

void DiskSync::syncQuietly() noexcept {
    // An exception leaving a noexcept function would end the process, so it is swallowed here.
    try {
        sync("");
    } catch (...) {
    }
}

} // namespace host::output
