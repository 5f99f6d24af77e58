/*
 * Checks that pages written through PagePipeline arrive complete, in the order given and with no
 * temporaries left, and that recorded pages replay to the pixels of a direct drawing. The earlier
 * tests hand plain write functions to submit, then compare the callback's reports with what lies
 * in the folder. The later ones send one seeded drawing, drawMap, through recordings and exporters
 * and compare pixels or declared memory. The callbacks fill plain locals without a lock, so the
 * tests rely on reports coming one at a time and not alongside their own reads. Folders, pools and
 * result variables are declared before the pipeline that uses them, so they outlive it.
 */
#include "host/output/testing/TestImages.h"
#include "host/registry/testing/TemporaryFolder.h"

#include "host/carto/Symbols.h"
#include "host/com/Error.h"
#include "host/output/DeviceContexts.h"
#include "host/output/FileSink.h"
#include "host/output/PagePipeline.h"
#include "host/output/PageReplay.h"
#include "host/output/PngStripEncoder.h"
#include "host/output/Painter.h"
#include "host/output/RasterEncoders.h"
#include "host/output/SymbolStyles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

using namespace host::output;
using namespace host::output::testing;
namespace fs = std::filesystem;

namespace {

const std::string content(4096, 'x');

// Writes a page in two halves with a pause between, so a stop in the middle would show.
void writeSlowly(const std::string& path, std::chrono::milliseconds pause) {
    std::ofstream out(path, std::ios::binary);
    // The flush puts the first 2048 of the 4096 bytes into the file before the pause; left in the
    // stream's buffer, a half-written page would look merely empty.
    out << content.substr(0, content.size() / 2) << std::flush;
    std::this_thread::sleep_for(pause);
    out << content.substr(content.size() / 2);
    if (!out)
        throw host::Error(E_FAIL, "test", "write failed");
}

// Reads the whole file as bytes. A file that cannot be opened gives an empty string, so a
// comparison with the expected content fails instead of throwing.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Lists every entry, names with a leading dot and subfolders included, so a leftover temporary
// shows up in counts and comparisons. A directory iterator has no set order, hence the sort.
std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Starting at 100 keeps the number at three digits, so names sort in page order: page 2 is
// page_102.txt and page 11 is page_111.txt.
std::string pageName(std::size_t i) {
    return "page_" + std::to_string(100 + i) + ".txt";
}

// Forces pages to finish out of order: page 0 cannot end until page 3 is written, which takes at
// least two workers. The reports must still run from 0 to 11.
TEST(PagePipeline, ReportsPagesInBookOrderWhateverOrderTheyFinishIn) {
    host::testing::TemporaryFolder folder;
    WorkerPool pool(4);
    std::vector<std::size_t> order;
    std::atomic<bool> lastOfFourWritten{false};
    std::atomic<bool> firstWasLate{false};
    PagePipeline pipeline(
        [&](const PagePipeline::Done& done) {
            EXPECT_FALSE(done.error);
            // In place and complete when reported.
            EXPECT_EQ(readAll(done.path), content);
            order.push_back(done.page);
        },
        pool, 8);
    for (std::size_t i = 0; i < 12; ++i)
        pipeline.submit(folder.file(pageName(i)), [&, i](const std::string& writePath) {
            // The wait is bounded at 2000 sleeps of a millisecond, so a pipeline that writes one
            // page at a time fails the test instead of hanging it.
            if (i == 0) {
                // The first page waits until the fourth has been written.
                for (int n = 0; n < 2000 && !lastOfFourWritten; ++n)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                // Tells apart the two ways out of the loop: true if page 3 was written meanwhile,
                // false if the wait ran out.
                firstWasLate = lastOfFourWritten.load();
            }
            // Pauses of 0, 1 and 2 ms in turn make neighbouring pages finish at different times.
            writeSlowly(writePath, std::chrono::milliseconds(i % 3));
            if (i == 3)
                lastOfFourWritten = true;
        });
    pipeline.finish();
    // Without this the order check could pass merely because the pages happened to finish in
    // order.
    EXPECT_TRUE(firstWasLate);
    std::vector<std::size_t> expected(12);
    for (std::size_t i = 0; i < expected.size(); ++i)
        expected[i] = i;
    EXPECT_EQ(order, expected);
    EXPECT_EQ(filesIn(folder.path()).size(), 12u); // nothing temporary left
}

// The limit here is 10 bytes: two pages of 4 make 8 and fit, a third would make 12. So submit has
// to wait for a report although the window of 8 has places free.
TEST(PagePipeline, PagesInFlightAreBoundByTheMemoryTheyHold) {
    host::testing::TemporaryFolder folder;
    WorkerPool pool(4);
    std::size_t reported = 0, given = 0, mostInFlight = 0;
    // Room for two pages of 4 bytes, though the window would let eight wait.
    PagePipeline pipeline([&](const PagePipeline::Done&) { ++reported; }, pool, 8, 10);
    for (std::size_t i = 0; i < 12; ++i) {
        pipeline.submit(
            folder.file(pageName(i)),
            [](const std::string& writePath) { writeSlowly(writePath, std::chrono::milliseconds(2)); },
            4);
        ++given;
        // Taken after submit has returned and the page is counted as given, so reported can never
        // exceed given and the unsigned difference cannot wrap.
        mostInFlight = std::max(mostInFlight, given - reported);
    }
    // A page that alone holds more than the room is written before the next is given.
    pipeline.submit(folder.file(pageName(12)),
                    [](const std::string& writePath) { writeSlowly(writePath, {}); }, 11);
    // Checked before finish on purpose: all 13 pages are already reported, so the submit of the
    // 11-byte page itself waited for the earlier pages and for its own.
    EXPECT_EQ(reported, 13u);
    pipeline.finish();
    // Exactly 2, not at most 2: a pipeline that wrote each page before taking the next would keep
    // the limit too, but would fail here.
    EXPECT_EQ(mostInFlight, 2u);
    EXPECT_EQ(filesIn(folder.path()).size(), 13u);
}

TEST(PagePipeline, AFailedPageIsReportedForItselfAndTheRestAreWritten) {
    host::testing::TemporaryFolder folder;
    WorkerPool pool(3);
    std::vector<std::size_t> failed, written;
    std::string failure;
    PagePipeline pipeline(
        [&](const PagePipeline::Done& done) {
            if (done.error) {
                failed.push_back(done.page);
                // An exception_ptr can only be looked into by rethrowing it. The catch keeps the
                // error inside the callback, and its description is compared once the run is over.
                try {
                    std::rethrow_exception(done.error);
                } catch (const host::Error& e) {
                    failure = e.description();
                }
                EXPECT_FALSE(fileExists(done.path));
            } else {
                written.push_back(done.page);
                EXPECT_EQ(readAll(done.path), content);
            }
        },
        pool);
    for (std::size_t i = 0; i < 6; ++i)
        pipeline.submit(folder.file(pageName(i)), [i](const std::string& writePath) {
            writeSlowly(writePath, std::chrono::milliseconds(1));
            // Page 2 fails after its bytes are written, so there is a temporary to remove. The
            // message carries the temporary's path, which the pipeline has to replace by the
            // page's own.
            if (i == 2)
                throw host::Error(E_FAIL, "test", "Cannot write \"" + writePath + "\"");
        });
    pipeline.finish();
    EXPECT_EQ(failed, std::vector<std::size_t>{2});
    EXPECT_EQ(written, (std::vector<std::size_t>{0, 1, 3, 4, 5}));
    // The message names the page's own file, not the temporary one.
    EXPECT_EQ(failure, "Cannot write \"" + folder.file(pageName(2)) + "\"");
    // Five files for six pages: neither the failed page nor its temporary is in the folder.
    EXPECT_EQ(filesIn(folder.path()).size(), 5u);
}

TEST(PagePipeline, ACancelMidRunLeavesOnlyTheReportedCompleteFiles) {
    // Runs once without worker threads, where pages are written one at a time, and once with
    // three, where other pages may be half written when the cancel comes.
    for (unsigned threads : {0u, 3u}) {
        host::testing::TemporaryFolder folder;
        WorkerPool pool(threads);
        std::set<std::string> reported;
        // The callback is made before the pipeline it has to cancel, so it goes through this
        // pointer. It is set before the first submit and so is never null when a report arrives.
        PagePipeline* running = nullptr;
        PagePipeline pipeline(
            [&](const PagePipeline::Done& done) {
                ASSERT_FALSE(done.error);
                reported.insert(fs::path(done.path).filename().string());
                // The cancel comes from inside a report, so the pipeline has to bear being called
                // back while it is reporting.
                if (reported.size() == 3)
                    running->cancel(); // as a progress dialog's Cancel would
            },
            pool, 4);
        running = &pipeline;
        std::size_t given = 0;
        // Ends as soon as the cancel shows. Reaching 40 would mean that the third report did not
        // stop the run, which the next check catches.
        for (; given < 40 && !pipeline.cancelled(); ++given)
            pipeline.submit(folder.file(pageName(given)), [](const std::string& writePath) {
                writeSlowly(writePath, std::chrono::milliseconds(3));
            });
        EXPECT_LT(given, 40u);
        // Once cancelled, the pipeline refuses further pages by throwing. late.txt must not appear
        // in the folder either, as the listing below confirms.
        EXPECT_THROW(pipeline.submit(folder.file("late.txt"), [](const std::string&) {}),
                     host::Error);
        // The folder is read while the pipeline still exists and without a finish, so unreported
        // pages and temporaries must be gone by the time cancel has taken effect, not just after
        // destruction.
        std::vector<std::string> left = filesIn(folder.path());
        EXPECT_EQ(std::set<std::string>(left.begin(), left.end()), reported);
        for (auto& name : left)
            EXPECT_EQ(readAll(folder.file(name)), content);
    }
}

TEST(PagePipeline, AFileNameThatFitsGetsATemporaryNameThatFitsToo) {
    host::testing::TemporaryFolder folder;
    // 255 bytes, the longest name a file may have; the two-byte characters start at odd
    // offsets in one and at even ones in the other, so one of them meets any cut.
    std::string umlauts = "a", umlautsFirst;
    // 127 characters of two bytes make 254; the single letter before or after them brings each
    // name to 255.
    for (int i = 0; i < 127; ++i) {
        umlauts += "ä";
        umlautsFirst += "ä";
    }
    umlautsFirst += "b";
    std::vector<std::string> temporaries;
    std::vector<bool> failed;
    {
        WorkerPool none(0); // the writes below record their names one at a time
        PagePipeline pipeline(
            [&](const PagePipeline::Done& done) { failed.push_back(bool(done.error)); }, none);
        for (const std::string& name : {std::string(255, 'n'), umlauts, umlautsFirst})
            pipeline.submit(folder.file(name), [&](const std::string& writePath) {
                temporaries.push_back(fs::path(writePath).filename().string());
                std::ofstream out(writePath);
                out << content;
                if (!out)
                    throw host::Error(E_FAIL, "test", "cannot write " + writePath);
            });
        pipeline.finish();
    }
    EXPECT_EQ(failed, (std::vector<bool>{false, false, false}));
    // Names sort by unsigned byte: 'a' is 0x61, 'n' is 0x6E and the first byte of the umlaut is
    // above 0x7F, so this order differs from the order of submission.
    EXPECT_EQ(filesIn(folder.path()),
              (std::vector<std::string>{umlauts, std::string(255, 'n'), umlautsFirst}));
    for (const std::string& name : temporaries) {
        EXPECT_LE(name.size(), 255u) << name;
        // Cut between characters: every UTF-8 sequence whole.
        std::size_t at = 0;
        while (at < name.size()) {
            auto lead = static_cast<unsigned char>(name[at]);
            // The length of a sequence follows from its first byte: below 0x80 one byte, from 0xE0
            // three, otherwise two. Four-byte sequences are not told apart, as the names here hold
            // none.
            std::size_t length = lead < 0x80 ? 1 : lead >= 0xE0 ? 3 : 2;
            // Each following byte must have the form 10xxxxxx, so masking with 0xC0 gives 0x80.
            // Past the end of the name 0 stands in, so a character cut in half fails the check
            // without a read out of range.
            for (std::size_t k = 1; k < length; ++k)
                EXPECT_EQ(at + k < name.size() ? static_cast<unsigned char>(name[at + k]) & 0xC0
                                               : 0u,
                          0x80u)
                    << name;
            at += length;
        }
    }
}

// A run killed while it writes a page: the pipeline's own temporary is left in the folder.
pid_t killedRun(const std::string& path) {
    // The kill needs a process of its own. The child is a copy of the test process with only the
    // calling thread, hence its pool without workers; should it survive the submit, _exit ends it
    // without running the test program's exit handlers.
    pid_t child = ::fork();
    if (child == 0) {
        WorkerPool none(0);
        PagePipeline pipeline([](const PagePipeline::Done&) {}, none);
        pipeline.submit(path, [](const std::string& writePath) {
            // The unnamed stream is closed at the end of this statement, so 100 bytes are in the
            // file before the signal. SIGKILL cannot be caught, so no destructor gets to tidy up.
            std::ofstream(writePath) << content.substr(0, 100) << std::flush;
            ::raise(SIGKILL);
        });
        ::_exit(0);
    }
    // Waiting also reaps the child. Until then its process id would still exist, and its leftover
    // would look like the file of a running process.
    int status = 0;
    ::waitpid(child, &status, 0);
    // Fails if the child came to its ordinary exit, which would mean that the write function never
    // ran.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    return child;
}

TEST(PagePipeline, ARunRemovesWhatKilledRunsLeftInItsFolderAndNothingElse) {
    host::testing::TemporaryFolder folder, elsewhere;
    pid_t dead = killedRun(folder.file("page_1.png"));
    killedRun(elsewhere.file("page_1.png"));
    std::string d = std::to_string(dead);
    auto left = filesIn(folder.path());
    ASSERT_EQ(left.size(), 1u);
    // rfind with position 0 tests for a prefix. The form is a dot, the page's file name, a dot,
    // the process id, a hyphen, a number and ".part"; the names below each depart from it or hold
    // an id that is not a dead process's.
    EXPECT_EQ(left[0].rfind(".page_1.png." + d + "-", 0), 0u) << left[0];

    // Kept: the temporaries of running processes (another one and this one), and every
    // name not of the temporaries' form, whatever process id it may hold.
    std::string live = std::to_string(::getppid()), self = std::to_string(::getpid());
    // The near misses vary one thing each: no leading dot, no id, no number or a letter after the
    // hyphen, a minus before the id, another ending, no file name. The last two hold ids that name
    // no process here: 0, and 9999999999, which is beyond the 2147483647 of a signed 32-bit id.
    std::vector<std::string> kept{".page_2.png." + live + "-1.part",
                                  ".page_2.png." + self + "-1.part",
                                  "page_2.png",
                                  "page_2.png." + d + "-1.part",
                                  ".page_2.png.part",
                                  ".page_2.png." + d + ".part",
                                  ".page_2.png." + d + "-x.part",
                                  ".page_2.png." + d + "-.part",
                                  ".page_2.png.-" + d + "-1.part",
                                  ".page_2.png." + d + "-1.parts",
                                  ".page_2.png." + d + "-1.part.png",
                                  "." + d + "-1.part",
                                  ".page_2.png.0-1.part",
                                  ".page_2.png.9999999999-1.part"};
    for (auto& name : kept)
        std::ofstream(folder.file(name)) << "mine";
    // Not files: a folder and a link of the form stay too.
    fs::create_directory(folder.file(".sub.png." + d + "-1.part"));
    // The link points to page_2.png, a regular file, so a check that follows links would take it
    // for a leftover and remove it.
    fs::create_symlink("page_2.png", folder.file(".link.png." + d + "-1.part"));
    // Added only now, since the loop above creates every name in the list as a plain file.
    kept.push_back(".sub.png." + d + "-1.part");
    kept.push_back(".link.png." + d + "-1.part");
    // Gone: what the dead process left under any file name of the folder.
    std::ofstream(folder.file(".atlas.pdf." + d + "-7.part")) << "left";

    std::vector<std::string> reported;
    {
        WorkerPool pool(2);
        PagePipeline pipeline(
            [&](const PagePipeline::Done& done) {
                EXPECT_FALSE(done.error);
                reported.push_back(fs::path(done.path).filename().string());
            },
            pool);
        // page_1.png is the page the killed run was writing, so a new run must be able to write it
        // despite the leftover.
        for (const char* name : {"page_1.png", "page_4.png"})
            pipeline.submit(folder.file(name), [](const std::string& writePath) {
                std::ofstream(writePath) << content;
            });
        pipeline.finish();
    }
    EXPECT_EQ(reported, (std::vector<std::string>{"page_1.png", "page_4.png"}));
    kept.push_back("page_1.png");
    kept.push_back("page_4.png");
    std::sort(kept.begin(), kept.end());
    // Sorted like the listing, the two must match exactly. The dead process's .page_1.png and
    // .atlas.pdf temporaries are not in kept, so this also proves them gone.
    EXPECT_EQ(filesIn(folder.path()), kept);
    EXPECT_EQ(readAll(folder.file("page_2.png")), "mine");
    // Another folder's leftovers wait for a run there.
    EXPECT_EQ(filesIn(elsewhere.path()).size(), 1u);
}

// A map-like page: fills and strokes clipped to a frame whose edges fall between pixels (as
// map frames' do), the frame's border and a text, drawn into a device context. A turned
// frame (degrees) clips to a diagonal outline.
void drawMap(std::int32_t hdc, unsigned seed, double turn = 0) {
    // Takes the page size and resolution from the context behind the handle, which must be open.
    // The picture depends only on these, the seed and the turn.
    const DeviceContext& dc = deviceContext(hdc);
    Painter painter(dc.cairo, dc.dpi);
    Ring frame{{20.3, 30.5},
               {dc.width - 20.7, 30.5},
               {dc.width - 20.7, dc.height - 25.5},
               {20.3, dc.height - 25.5}};
    double a = turn * 3.14159265358979323846 / 180, cx = dc.width / 2, cy = dc.height / 2;
    // Turns each corner about the page's centre. Both new coordinates are computed from the old
    // point before the assignment, so the new x does not leak into y.
    for (Point& p : frame)
        p = {cx + (p.x - cx) * std::cos(a) - (p.y - cy) * std::sin(a),
             cy + (p.x - cx) * std::sin(a) + (p.y - cy) * std::cos(a)};
    // The clip holds only between save and restore; the border and the text are drawn after it.
    // Otherwise the outer half of the border line would be cut away.
    cairo_save(dc.cairo);
    cairo_new_path(dc.cairo);
    painter.appendRings({frame}, true);
    painter.clip();
    // A fixed seed repeats the same numbers, which is what lets a recorded page be compared with
    // one drawn directly.
    std::mt19937 random(seed);
    // The range reaches 20 pixels past each page edge, so shapes also cross the frame and the
    // page's border.
    std::uniform_real_distribution<double> x(-20, dc.width + 20), y(-20, dc.height + 20);
    for (int i = 0; i < 80; ++i) {
        // Braces evaluate from left to right, so x is drawn before y. As plain function arguments
        // the order would be open and the picture could differ between compilers.
        Point a{x(random), y(random)};
        painter.fillPolygon({{a, {a.x + 30, a.y + 4}, {a.x + 22, a.y + 26}, {a.x - 3, a.y + 20}}},
                            {Color::rgb(230, 210, 170), {Color::rgb(110, 110, 110), 0.4}});
        painter.strokeLine({{{x(random), y(random)}, {x(random), y(random)}}},
                           {Color::rgb(60, 60, 60), 1.1});
    }
    cairo_restore(dc.cairo);
    painter.strokePolygon({frame}, {Color::rgb(0, 0, 0), 0.5});
    drawTextWithSymbol(painter, {dc.width / 3, dc.height / 2}, "Cedar Lane 17",
                       host::carto::HostTextSymbol::create().get());
}

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

// drawMap onto a white RGB page or into a page recording, through a device context.
Surface mapOn(Surface surface, int width, int height, unsigned seed, double turn) {
    // Takes over the surface and hands it back drawn. The white ground is painted explicitly
    // because a new RGB image starts out black; a recording gets the same paint so that both start
    // alike.
    cairo_t* cr = cairo_create(surface.get());
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    DeviceContext dc{cr, SurfaceKind::image, double(width), double(height), 150};
    std::uint32_t hdc = openDeviceContext(dc);
    drawMap(std::int32_t(hdc), seed, turn);
    // The device context holds the cairo context, so its handle is closed before that is
    // destroyed.
    closeDeviceContext(hdc);
    cairo_destroy(cr);
    // Cairo asks for a flush before an image's pixels are read directly, as the band test does.
    cairo_surface_flush(surface.get());
    return surface;
}

TEST(PageReplay, BandsHaveThePixelsOfThePageDrawnDirectly) {
    // The frame's bottom edge lies at 450 - 25.5 = 424.5, in row 424, and its top edge at 30.5, in
    // row 30. Bands of 15 therefore meet at 30, bands of 31 at 31, and bands of 106 at 4 * 106 =
    // 424.
    const int width = 600, height = 450;
    // Single rows; bands whose boundary falls on the frame's top edge (row 30), just below
    // it and on its bottom edge (row 424); odd bands; the strips' height; one band.
    const int bandHeights[] = {1, 15, 31, 106, 37, 128, height};
    for (unsigned seed = 1; seed <= 3; ++seed) {
        Surface direct = mapOn(Surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width,
                                                                  height),
                                       cairo_surface_destroy),
                               width, height, seed, 0);
        Surface recording = mapOn(Surface(createPageRecording(width, height),
                                          cairo_surface_destroy),
                                  width, height, seed, 0);
        ASSERT_TRUE(replaysInBands(recording.get()));
        const unsigned char* expected = cairo_image_surface_get_data(direct.get());
        int expectedStride = cairo_image_surface_get_stride(direct.get());
        for (int rows : bandHeights) {
            SCOPED_TRACE("seed " + std::to_string(seed) + ", bands of " + std::to_string(rows));
            // One buffer serves all bands of a page, so pixels left over from the band before
            // would show as differences.
            std::vector<unsigned char> band(bandBytes(width, rows));
            int differing = 0;
            for (int y0 = 0; y0 < height; y0 += rows) {
                // The last band may be shorter: with 128 rows, three bands cover 384 and the
                // fourth has 66.
                int n = std::min(rows, height - y0), stride = 0;
                // Rows are read through the returned pointer and the stride that replayRows sets,
                // not by assuming how they lie in the buffer.
                const unsigned char* got =
                    replayRows(recording.get(), band.data(), y0, n, stride);
                for (int r = 0; r < n; ++r)
                    for (int c = 0; c < width; ++c) {
                        std::uint32_t a, b;
                        std::memcpy(&a, expected + std::size_t(y0 + r) * expectedStride + c * 4, 4);
                        std::memcpy(&b, got + std::size_t(r) * stride + c * 4, 4);
                        // In cairo's RGB24 format the upper byte of a pixel is unused and may hold
                        // anything, so only the lower 24 bits count.
                        differing += (a & 0xFFFFFF) != (b & 0xFFFFFF);
                    }
            }
            EXPECT_EQ(differing, 0);
        }
    }
}

TEST(PageReplay, OnlyAPageWithAClipOtherThanARectangleIsReplayedWhole) {
    const struct {
        double turn;
        bool bands;
    } cases[] = {{0, true}, {90, true}, {12, false}, {-45, false}};
    // Quarter turns keep the frame's edges parallel to the axes. At 90 degrees std::cos gives
    // about 6e-17 instead of 0, and the outline must still pass as a rectangle.
    for (const auto& c : cases) {
        SCOPED_TRACE("frame turned " + std::to_string(c.turn));
        Surface recording = mapOn(Surface(createPageRecording(300, 200), cairo_surface_destroy),
                                  300, 200, 1, c.turn);
        EXPECT_EQ(replaysInBands(recording.get()), c.bands);
    }
}

struct RasterKind {
    const char* name;
    // A function that makes the exporter, so that one loop can run the same pages through each
    // format.
    host::ComPtr<IHostExporter> (*create)();
    const char* extension;
};

TEST(PagePipeline, ExportedPagesHaveThePixelsOfThePageDrawnDirectly) {
    host::testing::TemporaryFolder folder;
    const int width = 600, height = 450; // 4 x 3 inches at 150 dpi
    // Today's way: drawn straight onto pixels, encoded as one stream.
    std::vector<std::string> direct;
    for (unsigned seed = 1; seed <= 3; ++seed) {
        cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
        cairo_t* cr = cairo_create(image);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        DeviceContext dc{cr, SurfaceKind::image, double(width), double(height), 150};
        std::uint32_t hdc = openDeviceContext(dc);
        // The third page has a turned frame, whose clip does not replay in bands. The set thus
        // covers both ways of replaying: pages 1 and 2 in bands, page 3 whole.
        drawMap(std::int32_t(hdc), seed, seed == 3 ? 12 : 0);
        closeDeviceContext(hdc);
        cairo_destroy(cr);
        direct.push_back(folder.file("direct" + std::to_string(seed) + ".png"));
        FileSink sink(direct.back(), "test");
        encodePng(image, sink, 1, 150);
        // Closed here because the file is read back further down as the expected picture.
        sink.close();
        cairo_surface_destroy(image);
    }
    const RasterKind kinds[] = {{"PNG", createPngExporter, ".png"},
                                {"TIFF", createTiffExporter, ".tif"}};
    for (const RasterKind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        // One exporter serves all three pages, so no state of one page may reach the next.
        auto exporter = kind.create();
        exporter->setResolution(150);
        exporter->setPixelBounds(0, 0, width, height);
        std::vector<std::string> written;
        {
            PagePipeline pipeline([&](const PagePipeline::Done& done) {
                EXPECT_FALSE(done.error);
                written.push_back(done.path);
            });
            for (unsigned seed = 1; seed <= 3; ++seed)
                pipeline.exportPage(exporter.get(),
                                    folder.file(kind.name + std::to_string(seed) + kind.extension),
                                    [seed](std::int32_t hdc) {
                                        drawMap(hdc, seed, seed == 3 ? 12 : 0);
                                    });
            pipeline.finish();
        }
        // Stops the test if a page is missing, since the loop below indexes written up to 2.
        ASSERT_EQ(written.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            RasterFile expected(direct[i]), actual(written[i]);
            ASSERT_TRUE(actual.ok());
            ASSERT_EQ(actual.width(), width);
            ASSERT_EQ(actual.height(), height);
            int differing = 0;
            for (int yy = 0; yy < height; ++yy)
                for (int xx = 0; xx < width; ++xx) {
                    Rgb a = expected.pixel(xx, yy), b = actual.pixel(xx, yy);
                    differing += a.r != b.r || a.g != b.g || a.b != b.b;
                }
            EXPECT_EQ(differing, 0) << written[i];
        }
        // A handle still open here would mean that an exported page did not close its device
        // context.
        EXPECT_TRUE(liveDeviceContexts().empty());
    }
}

TEST(PagePipeline, ADrawnPageDeclaresWhatItHoldsUntilItIsWritten) {
    host::testing::TemporaryFolder folder;
    const int width = 1754, height = 1240; // A4 landscape at 150 dpi
    // Four bytes a pixel: 1754 * 4 * 1240 = 8699840 bytes for the whole page.
    const std::size_t pagePixels = std::size_t(width) * 4 * height;
    auto exporter = createPngExporter();
    exporter->setResolution(150);
    exporter->setPixelBounds(0, 0, width, height);
    auto deferred = exporter.as<IHostDeferredExport>();
    // Draws the map the given number of times on one page and returns the bytes declared between
    // finishDeferred and the write, while the page is still held. Each call writes the same file
    // again, and the read after it proves that the deferred write works.
    auto declared = [&](double turn, int times) {
        std::int32_t hdc = deferred->startDeferred(folder.file("page.png"));
        for (int i = 0; i < times; ++i)
            drawMap(hdc, 1, turn);
        auto write = deferred->finishDeferred();
        std::size_t bytes = deferred->deferredBytes();
        write();
        EXPECT_TRUE(RasterFile(folder.file("page.png")).ok());
        return bytes;
    };
    // In bands: a band of pixels, not the page's, and what the drawing recorded.
    std::size_t once = declared(0, 1), twice = declared(0, 2);
    // The count must exceed the pixels of one band, since the recording comes on top, yet stay
    // below 4349920 bytes, half the page.
    EXPECT_GT(once, bandBytes(width, pngStripRows));
    EXPECT_LT(once, pagePixels / 2);
    // The second drawing repeats 80 fills and 80 strokes. Growth of more than 64 bytes for each of
    // these 160, 10240 in all, shows that the recording is counted and not just the band.
    EXPECT_GT(twice, once + 160 * 64);
    // Whole: the page's pixels.
    EXPECT_GT(declared(12, 1), pagePixels);
}

TEST(PagePipeline, APageThatCannotBeCreatedFailsAloneAndNamesItsFile) {
    host::testing::TemporaryFolder folder;
    auto exporter = createPdfExporter();
    // Four by three inches, in pixels at whatever resolution the exporter starts with.
    exporter->setPixelBounds(0, 0, 4 * exporter->resolution(), 3 * exporter->resolution());
    std::vector<bool> failed;
    std::string failure;
    // The folder in this path does not exist, so the file cannot be created. The page goes in
    // between two good ones to show that the failure stays with it.
    std::string missing = folder.file("no such folder/page.pdf");
    {
        PagePipeline pipeline([&](const PagePipeline::Done& done) {
            failed.push_back(bool(done.error));
            if (done.error)
                try {
                    std::rethrow_exception(done.error);
                } catch (const host::Error& e) {
                    failure = e.description();
                }
        });
        auto draw = [](std::int32_t hdc) { drawMap(hdc, 7); };
        pipeline.exportPage(exporter.get(), folder.file("a.pdf"), draw);
        pipeline.exportPage(exporter.get(), missing, draw);
        pipeline.exportPage(exporter.get(), folder.file("c.pdf"), draw);
        pipeline.finish();
    }
    EXPECT_EQ(failed, (std::vector<bool>{false, true, false}));
    // The message must hold the path as the caller gave it, not that of a temporary.
    EXPECT_NE(failure.find(missing), std::string::npos) << failure;
    EXPECT_EQ(filesIn(folder.path()), (std::vector<std::string>{"a.pdf", "c.pdf"}));
    EXPECT_FALSE(rasterized(folder.file("c.pdf"), folder.path()).empty());
    EXPECT_TRUE(liveDeviceContexts().empty());
}

TEST(PagePipeline, ACancelDropsExporterPagesNotYetReported) {
    host::testing::TemporaryFolder folder;
    WorkerPool pool(1);
    auto exporter = createPngExporter();
    exporter->setPixelBounds(0, 0, 400, 300);
    std::vector<std::string> reported;
    {
        // A window wider than the run: a page the worker finishes while later ones are drawn
        // may be reported before the cancel; none after it is.
        PagePipeline pipeline(
            [&](const PagePipeline::Done& d) {
                if (!d.error)
                    reported.push_back(std::filesystem::path(d.path).filename().string());
            },
            pool, 8);
        // Four pages stay within the window of 8, so the run does not need a report to go on, and
        // how many are reported before the cancel depends on timing. The checks therefore compare
        // the folder with the reports instead of a fixed number.
        for (unsigned seed = 1; seed <= 4; ++seed)
            pipeline.exportPage(exporter.get(), folder.file("p" + std::to_string(seed) + ".png"),
                                [seed](std::int32_t hdc) { drawMap(hdc, seed); });
        pipeline.cancel();
    }
    // Reports come in page order, and p1.png to p4.png sort the same way, so the list can be
    // compared with the sorted listing as it stands.
    EXPECT_EQ(filesIn(folder.path()), reported); // only the reported pages, complete
    for (const auto& name : reported)
        EXPECT_TRUE(RasterFile(folder.file(name)).ok()) << name;
    EXPECT_TRUE(liveDeviceContexts().empty());
}

} // namespace
