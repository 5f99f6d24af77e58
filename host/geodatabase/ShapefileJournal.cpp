#include "host/geodatabase/ShapefileJournal.h"

#include "host/com/Error.h"

#include <cerrno>
#include <csignal>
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

bool processAlive(long pid) {
    if (pid <= 0)
        return false;
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

} // namespace

ShapefileJournal::ShapefileJournal(std::string base, std::string tag)
    : base_(std::move(base)), tag_(std::move(tag)) {}

std::string ShapefileJournal::folder() const {
    fs::path b(base_);
    return (b.parent_path() / ("." + b.filename().string() + "." + tag_ + ".pvjournal")).string();
}

bool ShapefileJournal::exists() const {
    std::error_code ec;
    return fs::exists(folder(), ec);
}

void ShapefileJournal::take() const {
    std::error_code ec;
    fs::path dir = folder();
    fs::remove_all(dir, ec);
    fs::create_directory(dir, ec);
    if (ec)
        failIo("Could not create the edit journal " + dir.string(), ec);
    std::ostringstream manifest;
    for (const char* ext : kExtensions) {
        fs::path src = base_ + ext;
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
        std::ofstream out(dir / "manifest.tmp", std::ios::trunc);
        out << "pid " << ::getpid() << "\n" << manifest.str();
        if (!out)
            throw host::Error(E_FAIL, "ShapefileJournal",
                              "Could not write the edit journal " + dir.string());
    }
    fs::rename(dir / "manifest.tmp", dir / "manifest", ec);
    if (ec)
        failIo("Could not complete the edit journal " + dir.string(), ec);
}

void ShapefileJournal::restore() const {
    std::error_code ec;
    fs::path dir = folder();
    std::ifstream in(dir / "manifest");
    if (!in) {
        drop();
        return;
    }
    std::vector<std::string> saved;
    std::string line;
    std::getline(in, line); // pid
    while (std::getline(in, line))
        if (!line.empty())
            saved.push_back(line);
    for (const char* ext : kExtensions) {
        bool wasThere = false;
        for (auto& s : saved)
            if (s == ext)
                wasThere = true;
        fs::path target = base_ + ext;
        if (wasThere) {
            fs::copy_file(dir / (std::string("f") + ext), target,
                          fs::copy_options::overwrite_existing, ec);
            if (ec)
                failIo("Could not restore " + target.string() + " from the edit journal", ec);
        } else {
            fs::remove(target, ec);
        }
    }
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
    std::ifstream in(dir / "manifest");
    if (!in) {
        drop(); // the originals were not touched before the journal was complete
        return false;
    }
    std::string word;
    long pid = 0;
    in >> word >> pid;
    if (pid != long(::getpid()) && processAlive(pid))
        return false; // another process is editing the set
    in.close();
    restore();
    return true;
}

} // namespace host::geodatabase::detail
