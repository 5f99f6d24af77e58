// Edit sessions and operations really commit or roll back, on both stores.
#include "Fixtures.h"

#include "host/geodatabase/ShapefileJournal.h"

#include <csignal>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

using namespace gdbtest;
using host::geodatabase::createQueryFilter;

namespace {

// Runs each test below once per store, on a fresh folder with its own workspace and a grid of nine
// features. The tests drive the session through edit and read the result back through grid; both
// are interfaces reached from the same workspace, so a session started on one governs writes made
// through the other.
class SessionTest : public ::testing::TestWithParam<Store> {
protected:
    void SetUp() override {
        ws = makeWorkspace(GetParam(), dir);
        grid = makeGrid(ws.get());
        edit = ws.as<IHostWorkspaceEdit>();
    }
    // stopEditing throws when no session is open, hence the check. A test that ends early with its
    // session still open has its edits dropped here, before the members go.
    void TearDown() override {
        if (edit->isBeingEdited())
            edit->stopEditing(false);
    }

    // One insert, one update, one delete.
    void changeEverything() {
        // An unbuffered cursor; it lives until the method returns, so it is still open while the
        // update and the delete below run.
        auto cursor = grid->insert(false);
        auto buffer = grid->createFeatureBuffer();
        insertFeature(cursor.get(), buffer.get(), rect(0, 0, 1, 1).get(), "NEW", 10, 0);
        auto filter = createQueryFilter();
        filter->setWhereClause("PAGE = 'B2'");
        // The search cursor is a temporary and goes at the end of this statement; the row outlives
        // it and is stored on its own.
        auto b2 = grid->search(filter.get(), false)->nextFeature();
        b2->setValue(grid->findField("NUM"), Variant(500));
        b2->store();
        filter->setWhereClause("PAGE = 'C3'");
        // The workspace refuses deletes outside a session, so callers must have started one before
        // calling this method.
        grid->search(filter.get(), false)->nextFeature()->deleteRow();
    }
    // The result is a set, so rows sharing a page name show up once. Tests that care how many rows
    // there are ask featureCount as well.
    std::set<std::string> allPages() { return search(grid.get(), ""); }

    // Declared first, so it is destroyed last: the interface pointers below let go of the
    // workspace before the folder object goes.
    TemporaryFolder dir;
    ComPtr<IHostWorkspace> ws;
    ComPtr<IHostFeatureClass> grid;
    ComPtr<IHostWorkspaceEdit> edit;
};

// The page names of an untouched grid. Comparing with the whole set catches a row lost as well as
// a row left over.
const std::set<std::string> kNine = {"A1", "A2", "A3", "B1", "B2", "B3", "C1", "C2", "C3"};

} // namespace

// The second argument names each run after its store, so a failure shows which of the two broke.
INSTANTIATE_TEST_SUITE_P(Stores, SessionTest, ::testing::Values(Store::GeoPackage, Store::Folder),
                         [](const auto& info) { return std::string(storeName(info.param)); });

TEST_P(SessionTest, StoppingWithoutSavingRestoresEveryRow) {
    edit->startEditing(true);
    edit->startEditOperation();
    changeEverything();
    edit->stopEditOperation();
    // Read inside the session, after the operation ended but before any save: a session must see
    // its own uncommitted changes.
    auto during = allPages();
    EXPECT_TRUE(during.count("NEW"));
    EXPECT_FALSE(during.count("C3"));
    edit->stopEditing(false);
    EXPECT_FALSE(edit->isBeingEdited());
    EXPECT_EQ(allPages(), kNine);
    // The page names cannot show whether the update was undone. B2 held 5 before changeEverything
    // made it 500, so finding it by 5 proves the old value is back.
    EXPECT_EQ(search(grid.get(), "NUM = 5"), std::set<std::string>{"B2"});
    // A count of nine alone would prove little, as the changed grid also has 9 + 1 - 1 = 9 rows;
    // it counts only together with the two checks above.
    EXPECT_EQ(grid->featureCount(nullptr), 9);
}

TEST_P(SessionTest, SavingCommits) {
    // No edit operation is opened here: inside a session, writes are accepted without one.
    edit->startEditing(false);
    changeEverything();
    edit->stopEditing(true);
    auto after = allPages();
    EXPECT_TRUE(after.count("NEW"));
    EXPECT_FALSE(after.count("C3"));
    EXPECT_EQ(search(grid.get(), "NUM = 500"), std::set<std::string>{"B2"});
    // A second session starts from the saved state.
    edit->startEditing(false);
    // Discarding a session that wrote nothing must leave the rows saved by the session before it.
    edit->stopEditing(false);
    EXPECT_EQ(allPages(), after);
}

TEST_P(SessionTest, AbortedOperationUndoesOnlyItsOwnChanges) {
    edit->startEditing(true);
    edit->startEditOperation();
    auto cursor = grid->insert(false);
    auto buffer = grid->createFeatureBuffer();
    insertFeature(cursor.get(), buffer.get(), rect(0, 0, 1, 1).get(), "KEPT", 10, 0);
    // The cursor is released before its operation stops, so it does not reach into the second
    // operation, which is aborted.
    cursor = nullptr;
    edit->stopEditOperation();
    edit->startEditOperation();
    changeEverything();
    // Takes back the insert of NEW, the update of B2 and the delete of C3, while the session and
    // its finished first operation stay in force.
    edit->abortEditOperation();
    edit->stopEditing(true);
    auto expected = kNine;
    // Ten names: the nine, C3 among them again, plus the row of the finished operation. NEW must
    // not appear.
    expected.insert("KEPT");
    EXPECT_EQ(allPages(), expected);
}

TEST_P(SessionTest, UnsavedEndDropsPendingBufferedRows) {
    edit->startEditing(false);
    // A buffered cursor, and flush is never called, so the row is still pending when the session
    // ends.
    auto cursor = grid->insert(true);
    auto buffer = grid->createFeatureBuffer();
    insertFeature(cursor.get(), buffer.get(), rect(0, 0, 1, 1).get(), "PENDING", 10, 0);
    // Ending a session moves the workspace's session id; rows still pending from an older id are
    // dropped instead of written.
    edit->stopEditing(false);
    cursor = nullptr; // releasing after the session must not write the row
    EXPECT_EQ(allPages(), kNine);
}

TEST_P(SessionTest, SessionRulesAreEnforced) {
    edit->startEditing(false);
    try {
        edit->startEditing(false);
        // Reached only if the second start did not throw; without it the test would pass silently
        // in that case.
        ADD_FAILURE() << "second start";
    } catch (const host::Error& e) {
        EXPECT_NE(e.description().find("already being edited"), std::string::npos);
    }
    // A session is open but no operation is, and stopping one that was never started is an error.
    EXPECT_THROW(edit->stopEditOperation(), host::Error);
    edit->startEditOperation();
    EXPECT_THROW(edit->startEditOperation(), host::Error);
    // The operation started above is still open; a save must end the session all the same. The two
    // checks after it show that neither another stop nor a new operation is accepted once it has
    // ended.
    edit->stopEditing(true);
    EXPECT_THROW(edit->stopEditing(true), host::Error);
    EXPECT_THROW(edit->startEditOperation(), host::Error);
}

// Compares the folder's bytes and not just its rows, so a rollback that restored the rows but
// rewrote a file would fail.
TEST(ShapefileSession, RollbackLeavesTheFilesByteIdentical) {
    TemporaryFolder dir;
    auto ws = makeWorkspace(Store::Folder, dir);
    auto grid = makeGrid(ws.get());
    auto other = makeGrid(ws.get(), "second");
    // Make sure both sets are settled on disk (and indexed) before the snapshot.
    search(grid.get(), "", rect(0, 0, 10, 10).get());
    search(other.get(), "", rect(0, 0, 10, 10).get());
    auto before = folderBytes(dir);

    auto edit = ws.as<IHostWorkspaceEdit>();
    edit->startEditing(false);
    // Both file sets are written in one session, so the rollback has to restore more than one.
    for (auto* fc : {grid.get(), other.get()}) {
        auto cursor = fc->insert(true);
        auto buffer = fc->createFeatureBuffer();
        for (int i = 0; i < 30; ++i)
            insertFeature(cursor.get(), buffer.get(), rect(i, i, i + 1, i + 1).get(), "X", i, i);
        // Writes out the pending rows, so that the update cursor below also walks the new ones.
        cursor->flush();
        auto all = fc->update(nullptr, false);
        int n = 0;
        // Deletes the first row and every second one after it: of 9 + 30 = 39 rows, those at 0, 2,
        // ... 38, which is 20. Originals and new rows are both hit.
        while (auto f = all->nextFeature())
            if (n++ % 2 == 0)
                all->deleteFeature();
    }
    // Shows that the edits did reach the files before the rollback; otherwise finding them
    // identical afterwards would prove nothing.
    EXPECT_NE(folderBytes(dir), before);
    edit->stopEditing(false);
    EXPECT_EQ(folderBytes(dir), before);
    EXPECT_EQ(search(grid.get(), ""), kNine);
    // No journal stays behind.
    for (auto& e : fs::directory_iterator(dir.path()))
        EXPECT_FALSE(e.is_directory()) << e.path();
}

// Builds by hand what a crash leaves: changed files, plus the journal of a process that no longer
// runs. Opening the folder must then put the old files back.
TEST(ShapefileSession, AJournalOfADeadProcessIsRestoredOnOpen) {
    TemporaryFolder dir;
    std::map<std::string, std::vector<char>> saved;
    {
        auto ws = makeWorkspace(Store::Folder, dir);
        makeGrid(ws.get());
    }
    // Taken once the first workspace has been released, so it holds the files as a finished
    // process leaves them.
    saved = folderBytes(dir);
    {
        // Simulate a crash: a session writes, then its journal is left behind.
        auto ws = makeWorkspace(Store::Folder, dir);
        // Opened with the extension; the folder stores the table under "grid", the name the last
        // open uses.
        auto grid = ws.as<IHostFeatureWorkspace>()->openFeatureClass("grid.shp");
        auto edit = ws.as<IHostWorkspaceEdit>();
        edit->startEditing(false);
        auto cursor = grid->insert(false);
        auto buffer = grid->createFeatureBuffer();
        insertFeature(cursor.get(), buffer.get(), rect(0, 0, 1, 1).get(), "LOST", 1, 1);
        cursor = nullptr;
        grid = nullptr;
        // Copy the journal aside, let the session end normally, then put the journal and
        // the changed files back as a dead process would have left them.
        fs::path journal;
        // The journal is the only directory in the folder while the session runs, so it is found
        // without knowing its name.
        for (auto& e : fs::directory_iterator(dir.path()))
            if (e.is_directory())
                journal = e.path();
        ASSERT_FALSE(journal.empty());
        // Copied before the session ends, because saving removes the original.
        fs::copy(journal, dir.file("journal-copy"), fs::copy_options::recursive);
        auto changed = folderBytes(dir);
        edit->stopEditing(true);
        // Undoes whatever the save did to the files, so they again look as they did in
        // mid-session.
        for (auto& [name, bytes] : changed) {
            std::ofstream out(dir.file(name), std::ios::binary | std::ios::trunc);
            out.write(bytes.data(), std::streamsize(bytes.size()));
        }
        fs::rename(dir.file("journal-copy"), journal);
        // A process id that cannot be alive.
        std::ifstream in(journal / "manifest");
        std::string all((std::istreambuf_iterator<char>(in)), {});
        // Replaces the manifest's first line, up to but not including its line break, and keeps
        // the rest. The process recorded there is this test itself, which is still running, so the
        // journal would not pass for a dead one's.
        all.replace(0, all.find('\n'), "pid 999999999");
        std::ofstream(journal / "manifest", std::ios::trunc) << all;
    }
    auto ws = makeWorkspace(Store::Folder, dir);
    auto grid = ws.as<IHostFeatureWorkspace>()->openFeatureClass("grid");
    EXPECT_EQ(search(grid.get(), ""), kNine);
    // The files must equal those from before the session, so the inserted row has left no trace in
    // any of them.
    EXPECT_EQ(folderBytes(dir), saved);
}

namespace {

// Null means that no step kills. Set only in the forked child, so the parent's copy stays null.
const char* killStep = nullptr;

// The save calls this with the name of each step it reaches. SIGKILL cannot be caught, so no
// destructor, buffer flush or exit handler runs, just as in a crash.
void killAtStep(const char* step) {
    if (killStep && std::strcmp(step, killStep) == 0)
        ::kill(::getpid(), SIGKILL);
}

// In a child process: one session inserts into and deletes from two shapefiles, then saves;
// the child is killed at a step of the save (or, with no step, `delayUs` after it starts).
// At the step "editing" the edits are an edit operation, and the child dies inside it.
void killedSave(const TemporaryFolder& dir, const char* step, int delayUs) {
    // The child writes one byte here just before it saves, so the parent's delay is counted from
    // the start of the save and not from the fork.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::close(ready[0]);
        // Opened after the fork, so parent and child share no open dataset.
        auto ws = makeWorkspace(Store::Folder, dir);
        auto edit = ws.as<IHostWorkspaceEdit>();
        edit->startEditing(false);
        bool inOperation = step && std::strcmp(step, "editing") == 0;
        if (inOperation)
            edit->startEditOperation();
        for (const char* name : {"grid", "second"}) {
            auto fc = ws.as<IHostFeatureWorkspace>()->openFeatureClass(name);
            auto cursor = fc->insert(true);
            auto buffer = fc->createFeatureBuffer();
            for (int i = 0; i < 200; ++i)
                insertFeature(cursor.get(), buffer.get(), rect(i, i, i + 1, i + 1).get(), "NEW", i,
                              i);
            cursor->flush();
            auto filter = host::geodatabase::createQueryFilter();
            filter->setWhereClause("PAGE = 'C3'");
            fc->search(filter.get(), false)->nextFeature()->deleteRow();
        }
        if (inOperation)
            ::kill(::getpid(), SIGKILL);
        // Armed only once the edits are done, so nothing before the save can set it off.
        killStep = step;
        host::geodatabase::detail::setSaveStepHook(killAtStep);
        char go = 1;
        (void)!::write(ready[1], &go, 1);
        edit->stopEditing(true);
        ::_exit(0);
    }
    ::close(ready[1]);
    // Blocks until the byte arrives or the child dies. The parent closed its own write end first,
    // so a child killed inside its operation, which never writes, gives end of file here instead
    // of a hang.
    char go = 0;
    (void)!::read(ready[0], &go, 1);
    ::close(ready[0]);
    // The child may already have finished by now. It has not been waited for yet, so its pid still
    // belongs to it and the signal does no harm.
    if (!step) {
        ::usleep(useconds_t(delayUs));
        ::kill(pid, SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    if (step) {
        // A child that exits normally never reached the named step, so the case would have tested
        // nothing. With a delay either ending is fine.
        EXPECT_TRUE(WIFSIGNALED(status)) << step;
    }
}

} // namespace

// A save over two shapefiles killed anywhere leaves both saved or both as they were, and the
// next open leaves no journal, commit mark or packing file behind.
TEST(ShapefileSession, ASaveKilledPartWayIsAllOrNothing) {
    // What a completed save leaves: nine names without C3 and with NEW. The 200 inserted rows
    // share that one name, so they add a single entry.
    std::set<std::string> saved = kNine;
    saved.erase("C3");
    saved.insert("NEW");
    const struct {
        const char* step;
        int delayUs;
        // Whether the edits must survive. The save counts from the step "marked" on: killed
        // earlier it is undone, killed later it is completed. Not read for the timed kills, whose
        // outcome depends on how far the save got.
        bool kept;
    } kills[] = {{"editing", 0, false},  {"closed", 0, false}, {"marked", 0, true},
                 {"dropped", 0, true},   {nullptr, 0, false},  {nullptr, 2000, false},
                 {nullptr, 20000, false}};
    for (const auto& k : kills) {
        SCOPED_TRACE(k.step ? k.step : ("after " + std::to_string(k.delayUs) + " us").c_str());
        TemporaryFolder dir;
        {
            auto ws = makeWorkspace(Store::Folder, dir);
            makeGrid(ws.get());
            makeGrid(ws.get(), "second");
        }
        killedSave(dir, k.step, k.delayUs);
        // As GDAL leaves them when a repack of deleted records is cut short.
        if (k.step && std::strcmp(k.step, "closed") == 0)
            for (const char* leftover : {"second_packed.shp", "second_packed.dbf"})
                std::ofstream(dir.file(leftover)) << "partial";
        // This open does the repair, so everything checked below is the state right after it,
        // before any table is opened.
        auto ws = makeWorkspace(Store::Folder, dir);
        for (auto& e : fs::directory_iterator(dir.path())) {
            std::string name = e.path().filename().string();
            EXPECT_FALSE(e.is_directory()) << name;
            EXPECT_EQ(name.find("_packed"), std::string::npos) << name;
            EXPECT_EQ(name.find(".pvcommit"), std::string::npos) << name;
        }
        auto fws = ws.as<IHostFeatureWorkspace>();
        auto first = search(fws->openFeatureClass("grid").get(), "");
        auto second = search(fws->openFeatureClass("second").get(), "");
        // The point of the test: one shapefile saved and the other restored would be a torn save,
        // wherever the kill fell.
        EXPECT_EQ(first, second);
        EXPECT_TRUE(first == kNine || first == saved);
        if (k.step) {
            // At a named step the outcome is fixed, so the exact set is required and not just
            // either of the two.
            EXPECT_EQ(first, k.kept ? saved : kNine);
        }
    }
}

TEST(GeoPackageSession, SpatialIndexStaysInStepThroughRollbacks) {
    // A new class's index is built by the store after its first rows; a session that builds
    // it and then rolls back must leave searches by location working.
    TemporaryFolder dir;
    auto ws = makeWorkspace(Store::GeoPackage, dir);
    auto fc = ws.as<IHostFeatureWorkspace>()->createFeatureClass("fresh", gridFields().get(),
                                                                 nullptr, nullptr, 1, "SHAPE", "");
    auto edit = ws.as<IHostWorkspaceEdit>();
    edit->startEditing(false);
    {
        auto cursor = fc->insert(true);
        auto buffer = fc->createFeatureBuffer();
        insertFeature(cursor.get(), buffer.get(), rect(0, 0, 10, 10).get(), "GONE", 1, 0);
        cursor->flush();
    }
    // The box from 1 to 2 does not hold the table's extent of 0 to 10, so the search may go
    // through the R-tree instead of a plain read. It also makes the store write out its deferred
    // index entries inside the session that is about to be rolled back.
    EXPECT_EQ(search(fc.get(), "", rect(1, 1, 2, 2).get()), std::set<std::string>{"GONE"});
    edit->stopEditing(false);
    EXPECT_TRUE(search(fc.get(), "", rect(1, 1, 2, 2).get()).empty());
    {
        auto cursor = fc->insert(false);
        auto buffer = fc->createFeatureBuffer();
        insertFeature(cursor.get(), buffer.get(), rect(0, 0, 10, 10).get(), "KEPT", 2, 0);
    }
    // The index must accept new rows after the rollback, not merely stop finding the old one.
    EXPECT_EQ(search(fc.get(), "", rect(1, 1, 2, 2).get()), std::set<std::string>{"KEPT"});
    std::string path = ws->pathName();
    // There is one workspace object per path while it is in use, so every reference must go first;
    // otherwise the open below could return the same object instead of reading the file.
    fc = nullptr;
    edit = nullptr;
    ws = nullptr;
    ws = host::geodatabase::createPersonalGeodatabaseFactory()->openFromFile(path, 0);
    fc = ws.as<IHostFeatureWorkspace>()->openFeatureClass("fresh");
    EXPECT_EQ(search(fc.get(), "", rect(1, 1, 2, 2).get()), std::set<std::string>{"KEPT"});
    EXPECT_EQ(fc->featureCount(nullptr), 1);
}

// A GeoPackage that cannot be opened again as a session ends (gone, or something else in
// its place): every later use of its workspace fails, naming the file and why, and opening
// the path again tries afresh.
TEST(GeoPackageSession, AFileThatCannotBeOpenedAgainFailsEveryLaterUse) {
    // One way to spoil the file behind an open workspace: name labels failures, spoil does the
    // damage to the path it is given, and why is the reason the errors must state.
    struct Case {
        const char* name;
        std::function<void(const std::string&)> spoil;
        std::string why;
    };
    const std::vector<Case> cases = {
        {"removed", [](const std::string& p) { fs::remove(p); }, "the file does not exist"},
        {"replaced by another file",
         [](const std::string& p) {
             fs::remove(p);
             std::ofstream(p) << "not a database";
         },
         "it is not a GeoPackage"},
        {"replaced by a folder",
         [](const std::string& p) {
             fs::remove(p);
             fs::create_directory(p);
         },
         "it is not a file"},
    };
    auto factory = host::geodatabase::createPersonalGeodatabaseFactory();
    for (const Case& c : cases) {
        TemporaryFolder dir;
        auto ws = makeWorkspace(Store::GeoPackage, dir);
        auto grid = makeGrid(ws.get());
        const std::string path = ws->pathName();
        // Taken before the session, so it holds the nine original rows and can stand in as the
        // good file later.
        fs::copy_file(path, dir.file("copy.gpkg"));
        auto edit = ws.as<IHostWorkspaceEdit>();
        edit->startEditing(false);
        // Used twice: inside the session, to give the discard something to roll back, and later as
        // one of the uses that must fail.
        auto add = [&] {
            insertFeature(grid->insert(false).get(), grid->createFeatureBuffer().get(),
                          rect(0, 0, 1, 1).get(), "NEW", 10, 0);
        };
        add();
        c.spoil(path);
        // Discarding reopens the file, which now fails, so stopEditing throws; the message must
        // hold the path and the reason.
        std::string discard = errorOf([&] { edit->stopEditing(false); });
        EXPECT_NE(discard.find(path + ": " + c.why), std::string::npos)
            << c.name << ": " << discard;
        // The session is over although ending it threw; a workspace stuck in editing could be
        // neither stopped nor started again.
        EXPECT_FALSE(edit->isBeingEdited()) << c.name;

        auto fws = ws.as<IHostFeatureWorkspace>();
        // Covers objects obtained before the loss (grid, edit, ws) as well as new requests to the
        // workspace, since each must report the loss by itself.
        const std::vector<std::pair<const char*, std::function<void()>>> uses = {
            {"a search by location", [&] { search(grid.get(), "", rect(1, 1, 2, 2).get()); }},
            {"a search", [&] { search(grid.get(), "PAGE = 'A1'"); }},
            {"a count", [&] { grid->featureCount(nullptr); }},
            {"a row by its id", [&] { grid->feature(1); }},
            {"an insert", add},
            {"the extent", [&] { grid.as<IGeoDataset>()->extent(); }},
            {"opening a class", [&] { fws->openFeatureClass("grid"); }},
            {"the class names", [&] { ws->featureClassNames(); }},
            {"a new class",
             [&] {
                 fws->createFeatureClass("other", gridFields().get(), nullptr, nullptr, 1, "SHAPE",
                                         "");
             }},
            {"an edit session", [&] { edit->startEditing(false); }},
            {"the references", [&] { ws.as<IHostWorkspaceSpatialInfo>()->spatialReferences(); }},
        };
        for (const auto& [what, use] : uses) {
            std::string e = errorOf(use);
            EXPECT_NE(e.find(path + ": " + c.why), std::string::npos)
                << c.name << ", " << what << ": " << e;
        }
        // The list includes an attempt to start a session; having failed, it must not leave the
        // workspace marked as edited.
        EXPECT_FALSE(edit->isBeingEdited()) << c.name;

        // Once a good file is back, the path opens as a workspace of its own.
        fs::remove_all(path);
        fs::copy_file(dir.file("copy.gpkg"), path);
        auto again = factory->openFromFile(path, 0);
        // The lost workspace is still held by ws, yet it must not be handed out again for the same
        // path.
        EXPECT_NE(again.get(), ws.get()) << c.name;
        EXPECT_EQ(search(again.as<IHostFeatureWorkspace>()->openFeatureClass("grid").get(), ""),
                  kNine)
            << c.name;
        // The old object stays lost even with a good file back at its path; only the newly opened
        // workspace works.
        EXPECT_NE(errorOf([&] { search(grid.get(), ""); }).find(c.why), std::string::npos)
            << c.name;
    }
}

// A row and a feature buffer obtained before the session must survive the reopening of the files
// that a discard brings.
TEST_P(SessionTest, RowsReadBeforeADiscardStayUsable) {
    auto filter = createQueryFilter();
    filter->setWhereClause("PAGE = 'A1'");
    auto a1 = grid->search(filter.get(), false)->nextFeature();
    auto buffer = grid->createFeatureBuffer();
    edit->startEditing(false);
    changeEverything();
    edit->stopEditing(false); // the stores reopen their files here
    EXPECT_EQ(a1->value(grid->findField("PAGE")).toText(), "A1");
    a1->setValue(grid->findField("NUM"), Variant(77));
    // Stored with no session open: updates are allowed there, only deletes are refused.
    a1->store();
    auto cursor = grid->insert(false);
    // The cursor is new but the buffer dates from before the reopening, so its layout must still
    // fit the table.
    insertFeature(cursor.get(), buffer.get(), rect(0, 0, 1, 1).get(), "LATE", 1, 0);
    EXPECT_EQ(search(grid.get(), "NUM = 77"), std::set<std::string>{"A1"});
    // Nine restored rows plus LATE. A NEW left behind would make eleven, a C3 not restored nine.
    EXPECT_EQ(grid->featureCount(nullptr), 10);
}
