/*
 * Copies a file set into a folder beside it and later puts the copy back or deletes it. The object
 * holds only a path and a tag; the rest of the state is on disk, so a later process can pick it
 * up. The manifest, written last by take, tells restore and recoverIfOrphaned whether the copy can
 * be used. A save calls markCommitted before the first drop, and removeMark belongs after the last
 * one: a session journal found without its mark is put back over the saved files.
 */
#include "host/geodatabase/ShapefileJournal.h"

#include "host/com/Error.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace host::geodatabase::detail {

namespace fs = std::filesystem;

namespace {

// Every file that belongs to a set, indexes included.
const char* const kExtensions[] = {".shp", ".shx", ".dbf", ".prj", ".cpg", ".qix", ".sbn", ".sbx",
                                   ".qpj", ".SHP", ".SHX", ".DBF", ".PRJ", ".CPG", ".QIX"};

[[noreturn]] void failIo(const std::string& text, const std::error_code& ec) {
    throw host::Error(E_FAIL, "ShapefileJournal", text + ": " + ec.message());
}

SaveStepHook stepHook = nullptr;

bool processAlive(long pid) {
    // kill treats zero and negative numbers as process groups, so they must not reach it. A
    // manifest without a readable pid gives 0 and counts as gone.
    if (pid <= 0)
        return false;
    // Signal 0 delivers nothing and only checks that the process exists. EPERM means it exists but
    // belongs to another user, so it counts as alive.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

constexpr char kMarkPrefix[] = ".pvcommit.";
constexpr char kJournalSuffix[] = ".pvjournal";

struct Manifest {
    bool complete = false;
    long pid = 0;
    std::string session;
    std::vector<std::string> saved; // extensions
};

// Lines starting with "pid " or "session " fill those fields; any other line that isn't empty is
// taken as a saved extension, such as ".shp".
Manifest readManifest(const fs::path& dir) {
    Manifest m;
    std::ifstream in(dir / "manifest");
    if (!in)
        return m;
    // Being able to open the file is the whole test of completeness, which is why take gives it
    // this name only by a rename.
    m.complete = true;
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("pid ", 0) == 0)
            m.pid = std::atol(line.c_str() + 4);
        else if (line.rfind("session ", 0) == 0)
            m.session = line.substr(8);
        else if (!line.empty())
            m.saved.push_back(line);
    }
    return m;
}

fs::path markPath(const std::string& folder, const std::string& session) {
    return fs::path(folder) / (kMarkPrefix + session);
}

// A session is named "<pid>-<number>-<clock>"; its mark is stale once the process is gone.
long pidOfSession(const std::string& session) {
    // atol stops at the first character that is not a digit, so "412-3-99" gives 412. A name
    // without a leading number gives 0, which processAlive reports as gone.
    return std::atol(session.c_str());
}

// GDAL packs deleted records through "<set>_packed.*" files beside the set.
void removePackLeftovers(const std::string& base) {
    // Errors are ignored, since these files are usually absent.
    std::error_code ec;
    for (const char* ext : {".shp", ".shx", ".dbf", ".cpg"})
        fs::remove(base + "_packed" + ext, ec);
}

} // namespace

ShapefileJournal::ShapefileJournal(std::string base, std::string tag)
    : base_(std::move(base)), tag_(std::move(tag)) {}

std::string ShapefileJournal::folder() const {
    fs::path b(base_);
    // "/data/grid" with the tag "session" gives "/data/.grid.session.pvjournal". recoverFolder
    // takes this name apart again, so both must change together.
    return (b.parent_path() / ("." + b.filename().string() + "." + tag_ + ".pvjournal")).string();
}

bool ShapefileJournal::exists() const {
    std::error_code ec;
    return fs::exists(folder(), ec);
}

void ShapefileJournal::take(const std::string& session) const {
    std::error_code ec;
    fs::path dir = folder();
    // An earlier journal of the same set and tag is cleared first, so old copies can't mix with
    // the new ones.
    fs::remove_all(dir, ec);
    fs::create_directory(dir, ec);
    if (ec)
        failIo("Could not create the edit journal " + dir.string(), ec);
    std::ostringstream manifest;
    for (const char* ext : kExtensions) {
        fs::path src = base_ + ext;
        // A file that is absent now stays out of the manifest, and restore relies on that to
        // delete it if it appears later.
        if (!fs::is_regular_file(src, ec))
            continue;
        fs::copy_file(src, dir / (std::string("f") + ext), fs::copy_options::overwrite_existing,
                      ec);
        if (ec) {
            fs::remove_all(dir, ec);
            failIo("Could not copy " + src.string() + " into the edit journal", ec);
        }
        manifest << ext << "\n";
    }
    // Written last, then renamed: a journal without its manifest was never complete.
    {
        // The inner block closes the stream before the file is renamed.
        std::ofstream out(dir / "manifest.tmp", std::ios::trunc);
        out << "pid " << ::getpid() << "\n";
        if (!session.empty())
            out << "session " << session << "\n";
        out << manifest.str();
        if (!out)
            throw host::Error(E_FAIL, "ShapefileJournal",
                              "Could not write the edit journal " + dir.string());
    }
    // A rename within one folder happens in one step, so a reader finds the whole manifest or
    // none.
    fs::rename(dir / "manifest.tmp", dir / "manifest", ec);
    if (ec)
        failIo("Could not complete the edit journal " + dir.string(), ec);
}

void ShapefileJournal::restore() const {
    std::error_code ec;
    fs::path dir = folder();
    Manifest m = readManifest(dir);
    if (!m.complete) {
        drop();
        return;
    }
    const std::vector<std::string>& saved = m.saved;
    // The loop covers every known extension, not just the saved ones. If .shp, .shx and .dbf were
    // saved and a .qix was built later, the .qix is removed here.
    for (const char* ext : kExtensions) {
        bool wasThere = false;
        for (auto& s : saved)
            if (s == ext)
                wasThere = true;
        fs::path target = base_ + ext;
        if (wasThere) {
            // Copied rather than moved: if a later file fails, the journal is still whole and
            // restore can run again.
            fs::copy_file(dir / (std::string("f") + ext), target,
                          fs::copy_options::overwrite_existing, ec);
            if (ec)
                failIo("Could not restore " + target.string() + " from the edit journal", ec);
        } else {
            fs::remove(target, ec);
        }
    }
    // Reached only when every saved file was copied back; a failure above throws and keeps the
    // journal.
    drop();
}

void ShapefileJournal::drop() const {
    std::error_code ec;
    fs::remove_all(folder(), ec);
}

bool ShapefileJournal::recoverIfOrphaned() const {
    if (!exists())
        return false;
    fs::path dir = folder();
    Manifest m = readManifest(dir);
    // This process's own pid doesn't hold recovery back, so the call must not be made for a set
    // this process is editing.
    if (m.complete && m.pid != long(::getpid()) && processAlive(m.pid))
        return false; // another process is editing the set
    // Done only after the check above, since a running process may still be using its pack files.
    removePackLeftovers(base_);
    // An incomplete journal: the originals were not touched before it was complete.
    if (!m.complete || tag_ != "session" ||
        (!m.session.empty() && fs::exists(markPath(fs::path(base_).parent_path(), m.session)))) {
        drop();
        return false;
    }
    restore();
    return true;
}

// Recovery looks only at whether the mark exists, never at its text. Writing a temporary file and
// renaming it makes the mark appear in one step.
void ShapefileJournal::markCommitted(const std::string& folder, const std::string& session) {
    fs::path mark = markPath(folder, session);
    fs::path temp = mark;
    temp += ".tmp";
    {
        std::ofstream out(temp, std::ios::trunc);
        out << "committed\n";
        if (!out)
            throw host::Error(E_FAIL, "ShapefileJournal",
                              "Could not write the commit mark " + mark.string());
    }
    std::error_code ec;
    fs::rename(temp, mark, ec);
    if (ec) {
        fs::remove(temp, ec);
        failIo("Could not write the commit mark " + mark.string(), ec);
    }
}

void ShapefileJournal::removeMark(const std::string& folder, const std::string& session) {
    std::error_code ec;
    fs::remove(markPath(folder, session), ec);
}

void ShapefileJournal::recoverFolder(const std::string& folder) {
    std::error_code ec;
    std::vector<fs::path> journals, marks;
    // Paths are collected before any work because recovery deletes folders in this directory. If
    // the folder can't be read, both lists stay empty and nothing happens.
    for (auto& e : fs::directory_iterator(folder, ec)) {
        std::string name = e.path().filename().string();
        if (name.rfind(kMarkPrefix, 0) == 0)
            marks.push_back(e.path());
        else if (name.size() > 1 && name[0] == '.' && name.ends_with(kJournalSuffix))
            journals.push_back(e.path());
    }
    // ".<set>.<tag>.pvjournal": operation journals first, their sessions' after them.
    std::sort(journals.begin(), journals.end(), [](const fs::path& a, const fs::path& b) {
        // A journal of either kind compares by path with its own kind, so "b" with an operation
        // tag still comes before "a" with a session tag.
        bool ao = a.filename().string().ends_with(".operation.pvjournal");
        bool bo = b.filename().string().ends_with(".operation.pvjournal");
        return ao != bo ? ao : a < b;
    });
    for (auto& dir : journals) {
        std::string name = dir.filename().string();
        // ".grid.session.pvjournal" becomes "grid.session". Splitting at the last dot keeps dots
        // in the set's name: "a.b.session" gives the set "a.b".
        name = name.substr(1, name.size() - 1 - std::strlen(kJournalSuffix));
        auto dot = name.rfind('.');
        if (dot == std::string::npos || dot == 0)
            continue;
        std::string tag = name.substr(dot + 1);
        if (tag != "session" && tag != "operation")
            continue;
        // One journal that can't be restored must not stop the others from being recovered.
        try {
            ShapefileJournal((fs::path(folder) / name.substr(0, dot)).string(), tag)
                .recoverIfOrphaned();
        } catch (const host::Error&) {
            // tried again, and reported, when the set itself is opened
        }
    }
    // A mark is needed while a journal of its session is left.
    for (auto& mark : marks) {
        std::string name = mark.filename().string().substr(std::strlen(kMarkPrefix));
        // A temporary file left by an interrupted markCommitted is reduced to its session name and
        // cleaned up by the same rules.
        if (name.ends_with(".tmp"))
            name.resize(name.size() - 4);
        // A running process may still be dropping its journals and needs its mark until it has
        // finished.
        if (processAlive(pidOfSession(name)))
            continue;
        // Most journals may be gone by now, so each is looked up on disk again. One whose restore
        // failed still protects its mark.
        bool needed = false;
        for (auto& dir : journals)
            if (fs::exists(dir, ec) && readManifest(dir).session == name)
                needed = true;
        if (!needed)
            fs::remove(mark, ec);
    }
}

void setSaveStepHook(SaveStepHook hook) {
    stepHook = hook;
}

void saveStep(const char* step) {
    if (stepHook)
        stepHook(step);
}

} // namespace host::geodatabase::detail
