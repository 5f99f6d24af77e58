// Pages of an export run written on the export pool while the calling thread draws the
// next ones. The calling thread draws each page (so host objects never leave it); a worker
// writes its file under a temporary name beside the real one; the calling thread, in the
// order the pages were given, renames each finished file into place and only then reports
// it. A page that fails is reported as failed and the others go on; a cancel leaves only
// the files already reported. The first page given for a folder removes the temporaries
// that killed runs left there; the end of the run puts the files on the disk.
#pragma once

#include "host/output/FileSink.h"
#include "host/output/Output.h"
#include "host/output/WorkerPool.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace host::output {

class PagePipeline {
public:
    struct Done {
        std::size_t page = 0;     // 0 for the first page given, and so on
        std::string path;         // the file, in place unless error is set
        std::exception_ptr error; // what failed; no file is left for the page then
    };
    using Report = std::function<void(const Done&)>;

    // What the pages in flight may hold of what their exporters declare (raster pixels); a
    // page that alone holds more is written before the next is drawn.
    static constexpr std::size_t defaultBytes = 20u << 20;

    // report is called on the calling thread, from the calls below, once per page in order.
    // At most window pages wait or are written at a time (0: one per worker, at least 1), and
    // no more than bytes of declared memory, so memory stays flat however long the book: a
    // dense recorded page holds some MiB, a raster page its pixels.
    explicit PagePipeline(Report report, WorkerPool& pool = WorkerPool::shared(),
                          std::size_t window = 0, std::size_t bytes = defaultBytes);
    // Cancels what is not yet reported.
    ~PagePipeline();
    PagePipeline(const PagePipeline&) = delete;
    PagePipeline& operator=(const PagePipeline&) = delete;

    // A page through an exporter: the exporter's page starts at a temporary name, draw(hdc)
    // draws it here, and a worker finishes the file. An exporter that cannot defer is
    // finished here. The exporter is held until the page is reported; it must not be
    // reconfigured meanwhile, except for its file name.
    void exportPage(IHostExporter* exporter, const std::string& path,
                    const std::function<void(std::int32_t hdc)>& draw);
    // A page whose file write(writePath) makes on a worker; path is where it belongs; it holds
    // bytes until it is reported.
    void submit(const std::string& path, std::function<void(const std::string& writePath)> write,
                std::size_t bytes = 0);
    // Reports the pages finished so far, without waiting.
    void poll();
    // Waits for every page given and reports it, then puts the files reported on the disk
    // (a run's end): a failure to write them there throws.
    void finish();
    // Waits for every page given and reports it; the files may still be on their way to the
    // disk.
    void reportAll();
    // Drops the pages not yet started, waits for those being written and removes every file
    // not yet reported; those reported are put on the disk. No more reports follow; the
    // pipeline takes no more pages.
    void cancel();
    bool cancelled() const { return cancelled_; }
    // Once per folder of the run (the pages given call it; so may a file the run writes
    // beside the pipeline): removes what killed runs left there under the temporary names.
    void sweep(const std::string& path);

private:
    struct Entry;
    struct Shared;
    void enqueue(std::shared_ptr<Entry> entry);
    // Reports finished pages from the front; with wait, until at most keep remain holding
    // at most bytes.
    void report(bool wait, std::size_t keep, std::size_t bytes = SIZE_MAX);

    Report report_;
    WorkerPool& pool_;
    std::size_t window_;
    std::size_t bytes_;
    std::size_t heldBytes_ = 0; // declared by the pages not yet reported
    std::size_t next_ = 0;
    bool cancelled_ = false;
    std::shared_ptr<Shared> shared_;
    std::deque<std::shared_ptr<Entry>> entries_;
    std::set<std::string> swept_; // folders
    DiskSync written_;            // the files reported
};

} // namespace host::output
