#include "host/output/PagePipeline.h"

#include "host/com/Error.h"
#include "host/output/FileSink.h"
#include "host/output/codes.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <unistd.h>

namespace host::output {

namespace fs = std::filesystem;

// Held by shared_ptr in the pipeline and in each posted task, so a worker can finish with the
// mutex whether or not the pipeline still exists.
struct PagePipeline::Shared {
    std::mutex mutex;
    std::condition_variable changed;
    bool cancelled = false;
};

struct PagePipeline::Entry {
    std::size_t page = 0;
    std::string path;
    std::string writePath;
    std::function<void(const std::string&)> write; // moved to the worker that runs it
    ComPtr<IUnknown> keep;                         // released on the calling thread
    std::exception_ptr error;
    std::size_t bytes = 0; // what the page declared it holds
    bool done = false;     // guarded by Shared::mutex
};

namespace {

// The longest file name most file systems take, in bytes.
constexpr std::size_t nameBytes = 255;

// Hidden, beside the real file (so the rename stays on one file system), and unique within
// the process and among processes: ".<name>.<pid>-<n>.part", the name cut where a file name
// that fits would not leave room for the rest.
std::string temporaryPath(const std::string& path) {
    static std::atomic<unsigned> serial{0};
    fs::path p(path);
    std::string tail = std::to_string(::getpid()) + "-" + std::to_string(++serial) + ".part";
    std::string name = ".";
    name += p.filename().string();
    if (name.size() + 1 + tail.size() > nameBytes) {
        std::size_t cut = nameBytes - 1 - tail.size();
        while (cut > 1 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut; // not inside a UTF-8 sequence
        name.resize(cut);
    }
    return (p.parent_path() / (name + "." + tail)).string();
}

// Errors name the file the user asked for, not the temporary one.
std::exception_ptr naming(std::exception_ptr error, const std::string& writePath,
                          const std::string& path) {
    try {
        std::rethrow_exception(error);
    } catch (const host::Error& e) {
        std::string text = e.description();
        // Replaces each mention of the temporary name; number and source are kept. Errors of other
        // types pass through unchanged.
        for (std::size_t at; (at = text.find(writePath)) != std::string::npos;)
            text.replace(at, writePath.size(), path);
        return std::make_exception_ptr(host::Error(e.number(), e.source(), text));
    } catch (...) {
        return std::current_exception();
    }
}

void removeQuietly(const std::string& path) {
    std::error_code ec;
    fs::remove(path, ec);
}

// The process that named a temporary ".<name>.<pid>-<n>.part"; 0 for any other name.
pid_t temporaryOwner(const std::string& name) {
    const std::string part = ".part";
    if (name.size() <= part.size() || name[0] != '.' ||
        name.compare(name.size() - part.size(), part.size(), part) != 0)
        return 0;
    std::string stem = name.substr(0, name.size() - part.size());
    auto dot = stem.rfind('.');
    auto dash = stem.rfind('-');
    if (dot == std::string::npos || dot < 2 || dash == std::string::npos || dash < dot + 2 ||
        dash + 1 == stem.size())
        return 0;
    auto digits = [&](std::size_t from, std::size_t to) {
        return to - from <= 9 && std::all_of(stem.begin() + from, stem.begin() + to,
                                             [](char c) { return c >= '0' && c <= '9'; });
    };
    if (!digits(dot + 1, dash) || !digits(dash + 1, stem.size()))
        return 0;
    return pid_t(std::stol(stem.substr(dot + 1, dash - dot - 1)));
}

// What killed runs left in the folder: temporaries of this naming whose process no longer
// runs. Every other file, and the temporaries of running processes, stay.
void removeDeadTemporaries(const fs::path& folder) {
    std::error_code ec;
    for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec), end;
         !ec && it != end; it.increment(ec)) {
        pid_t owner = temporaryOwner(it->path().filename().string());
        if (owner <= 0 || owner == ::getpid())
            continue;
        std::error_code kind;
        if (!fs::is_regular_file(it->symlink_status(kind)) || kind)
            continue;
        if (::kill(owner, 0) != 0 && errno == ESRCH)
            removeQuietly(it->path().string());
    }
}

} // namespace

// window_ ends up at least 1, which enqueue relies on when it subtracts one from this unsigned
// value.
PagePipeline::PagePipeline(Report report, WorkerPool& pool, std::size_t window,
                           std::size_t bytes)
    : report_(std::move(report)), pool_(pool),
      window_(window ? window : std::max<std::size_t>(1, pool.size())), bytes_(bytes),
      shared_(std::make_shared<Shared>()) {}

PagePipeline::~PagePipeline() {
    cancel();
}

void PagePipeline::exportPage(IHostExporter* exporter, const std::string& path,
                              const std::function<void(std::int32_t hdc)>& draw) {
    com::need(exporter);
    if (cancelled_)
        throw host::Error(E_UNEXPECTED, "host_output", "The export was cancelled");
    sweep(path);
    auto entry = std::make_shared<Entry>();
    entry->page = next_++;
    entry->path = path;
    entry->writePath = temporaryPath(path);
    entry->keep = ComPtr<IUnknown>(exporter);
    auto deferred = ComPtr<IHostExporter>(exporter).as<IHostDeferredExport>();
    try {
        exporter->setExportFileName(path);
        if (deferred) {
            std::int32_t hdc = deferred->startDeferred(entry->writePath);
            std::function<void()> finish;
            try {
                draw(hdc);
                finish = deferred->finishDeferred();
            } catch (...) {
                exporter->cleanup();
                throw;
            }
            entry->bytes = deferred->deferredBytes();
            entry->write = [finish = std::move(finish)](const std::string&) mutable {
                auto run = std::move(finish);
                run();
            };
        } else {
            // Written here, under the temporary name all the same.
            exporter->setExportFileName(entry->writePath);
            try {
                std::int32_t hdc = exporter->startExporting();
                draw(hdc);
                exporter->finishExporting();
                exporter->cleanup();
            } catch (...) {
                exporter->cleanup();
                exporter->setExportFileName(path);
                throw;
            }
            exporter->setExportFileName(path);
        }
    } catch (...) {
        // The page fails in its turn; the drawing of the next ones goes on.
        entry->error = naming(std::current_exception(), entry->writePath, path);
        removeQuietly(entry->writePath);
    }
    enqueue(std::move(entry));
}

void PagePipeline::submit(const std::string& path,
                          std::function<void(const std::string& writePath)> write,
                          std::size_t bytes) {
    sweep(path);
    auto entry = std::make_shared<Entry>();
    entry->bytes = bytes;
    entry->page = next_++;
    entry->path = path;
    entry->writePath = temporaryPath(path);
    entry->write = std::move(write);
    enqueue(std::move(entry));
}

void PagePipeline::sweep(const std::string& path) {
    std::string folder = fs::path(path).parent_path().string();
    if (swept_.insert(folder).second) {
        removeDeadTemporaries(folder);
        written_.watch(path);
    }
}

void PagePipeline::enqueue(std::shared_ptr<Entry> entry) {
    if (cancelled_)
        throw host::Error(E_UNEXPECTED, "host_output", "The export was cancelled");
    if (!entry->write) {
        std::lock_guard lock(shared_->mutex);
        entry->done = true; // failed already, or written here
    }
    entries_.push_back(entry);
    heldBytes_ += entry->bytes;
    if (entry->write)
        pool_.post([shared = shared_, entry] {
            {
                std::lock_guard lock(shared->mutex);
                if (shared->cancelled) {
                    // Marked done without being written, since cancel waits until every queued
                    // page is.
                    entry->done = true;
                    shared->changed.notify_all();
                    return;
                }
            }
            std::exception_ptr error;
            try {
                auto write = std::move(entry->write);
                // The writer (and what it holds of the exporter) is gone before the page
                // counts as done.
                write(entry->writePath);
            } catch (...) {
                error = std::current_exception();
            }
            std::lock_guard lock(shared->mutex);
            entry->error = error;
            entry->done = true;
            shared->changed.notify_all();
        });
    // Leaves a free place for the next page: with a window of 4, the fourth page waits here until
    // at most 3 remain. Declared bytes can make it wait longer, down to an empty queue when one
    // page alone exceeds bytes_.
    report(true, window_ - 1, bytes_);
}

void PagePipeline::poll() {
    report(false, 0);
}

void PagePipeline::finish() {
    reportAll();
    if (!cancelled_)
        written_.sync("host_output");
}

void PagePipeline::reportAll() {
    // No page is left to draw: this thread writes pages too while it waits.
    while (!cancelled_ && !entries_.empty()) {
        report(false, 0);
        if (entries_.empty() || !pool_.runPending())
            report(true, entries_.empty() ? 0 : entries_.size() - 1);
    }
#ifdef __GLIBC__
    // What the pages held is free now, scattered among what stays: hand it back.
    malloc_trim(0);
#endif
}

void PagePipeline::report(bool wait, std::size_t keep, std::size_t bytes) {
    while (!cancelled_ && !entries_.empty()) {
        std::shared_ptr<Entry> entry = entries_.front();
        {
            std::unique_lock lock(shared_->mutex);
            if (!entry->done) {
                if (!wait || (entries_.size() <= keep && heldBytes_ <= bytes))
                    return;
                shared_->changed.wait(lock, [&] { return entry->done; });
            }
        }
        entries_.pop_front();
        heldBytes_ -= entry->bytes;
        Done done{entry->page, entry->path, entry->error};
        if (done.error) {
            done.error = naming(done.error, entry->writePath, entry->path);
            removeQuietly(entry->writePath);
        } else if (std::rename(entry->writePath.c_str(), entry->path.c_str()) != 0) {
            int error = errno;
            removeQuietly(entry->writePath);
            done.error = std::make_exception_ptr(host::Error(
                E_OUTPUT_WRITEFAULT, "host_output",
                "Cannot put \"" + entry->path + "\" in place: " + std::strerror(error)));
        }
        entry->keep.reset();
        if (!done.error)
            written_.add(entry->path);
        report_(done);
    }
}

void PagePipeline::cancel() {
    if (cancelled_)
        return;
    cancelled_ = true;
    {
        std::unique_lock lock(shared_->mutex);
        shared_->cancelled = true;
        shared_->changed.wait(lock, [&] {
            for (auto& e : entries_)
                if (!e->done)
                    return false;
            return true;
        });
    }
    // Every worker is done with the entries; what they still hold goes here, on this thread.
    for (auto& e : entries_) {
        e->write = nullptr;
        e->keep.reset();
        removeQuietly(e->writePath);
    }
    entries_.clear();
    heldBytes_ = 0;
    // The pages reported stay.
    written_.syncQuietly();
}

} // namespace host::output
