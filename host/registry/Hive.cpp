// The hive files: the key tree, its file form, reading and writing it, and the locks that
// keep writers in several processes from losing each other's changes.

#include "host/registry/Hive.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using nlohmann::json;

namespace host::registry::detail {

namespace {

// Folds ASCII letters only, whatever the locale; other bytes must match exactly, so accented
// letters in different case make different names.
char fold(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

} // namespace

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i]))
            return false;
    return true;
}

Path splitPath(const char* text) {
    Path out;
    if (!text)
        return out;
    std::string_view s(text);
    std::size_t start = 0;
    while (start <= s.size()) {
        std::size_t end = s.find('\\', start);
        if (end == std::string_view::npos)
            end = s.size();
        if (end > start)
            out.emplace_back(s.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// An empty path yields root itself, which lets callers treat a hive's top like other keys.
Node* find(Node& root, const Path& path) {
    Node* n = &root;
    for (auto& part : path) {
        n = n->child(part);
        if (!n)
            return nullptr;
    }
    return n;
}

// ---- file form -----------------------------------------------------------------------

// Strict UTF-8 only (no overlong forms, no surrogates, nothing above U+10FFFF): the JSON
// writer refuses anything else, so such texts are kept as bytes.
bool validUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        // The lead byte's high bits give the number of bytes that follow; a continuation byte in
        // lead position matches none of them and gives -1.
        int extra = (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (extra < 0 || s.size() - i <= std::size_t(extra))
            return false;
        // Keeps the payload bits of the lead byte: 5, 4 or 3 of them for 1, 2 or 3 further bytes.
        // E2 82 AC starts with 2, becomes 0x82 and ends as 0x20AC.
        std::uint32_t cp = c & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            unsigned char b = static_cast<unsigned char>(s[i + std::size_t(k)]);
            if ((b >> 6) != 2)
                return false;
            cp = (cp << 6) | (b & 0x3F);
        }
        // The smallest code point that needs each length, indexed by extra. C0 80 decodes to 0,
        // below 0x80, and is refused as overlong.
        static const std::uint32_t least[] = {0, 0x80, 0x800, 0x10000};
        if (cp < least[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += std::size_t(extra) + 1;
    }
    return true;
}

namespace {

std::string toHex(const std::vector<BYTE>& d) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (BYTE b : d) {
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

std::vector<BYTE> fromHex(const std::string& s) {
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        // Caught in readFile(), so one bad digit makes the whole hive count as damaged.
        throw std::runtime_error("bad hex");
    };
    std::vector<BYTE> d;
    for (std::size_t i = 0; i + 1 < s.size(); i += 2)
        d.push_back(BYTE(nibble(s[i]) << 4 | nibble(s[i + 1])));
    return d;
}

// Texts and numbers are written readably; anything else (or a text with odd bytes) as hex.
json valueToJson(const std::string& name, const host::registry::Value& v) {
    json j{{"name", name}, {"type", v.type}};
    const auto& d = v.data;
    std::string_view bytes(reinterpret_cast<const char*>(d.data()), d.size());
    // The text form drops the final zero and valueFromJson() adds exactly one back, so only data
    // with a single zero at its very end may use it. The bytes of "ab" without a terminator are
    // kept as hex 6162 and come back unchanged.
    if ((v.type == REG_SZ || v.type == REG_EXPAND_SZ) && !d.empty() && d.back() == 0 &&
        bytes.substr(0, d.size() - 1).find('\0') == std::string_view::npos &&
        validUtf8(bytes.substr(0, d.size() - 1))) {
        j["text"] = std::string(bytes.substr(0, d.size() - 1));
    } else if (v.type == REG_DWORD && d.size() == 4) {
        DWORD n;
        std::memcpy(&n, d.data(), 4);
        j["number"] = n;
    } else {
        j["hex"] = toHex(d);
    }
    return j;
}

host::registry::Value valueFromJson(const json& j) {
    host::registry::Value v;
    v.type = j.at("type").get<DWORD>();
    if (j.contains("text")) {
        auto s = j["text"].get<std::string>();
        v.data.assign(s.begin(), s.end());
        v.data.push_back(0);
    } else if (j.contains("number")) {
        DWORD n = j["number"].get<DWORD>();
        v.data.resize(4);
        std::memcpy(v.data.data(), &n, 4);
    } else {
        v.data = fromHex(j.at("hex").get<std::string>());
    }
    return v;
}

json nodeToJson(const Node& n) {
    json j{{"name", n.name}};
    json values = json::array();
    for (auto& [k, v] : n.values)
        values.push_back(valueToJson(k, v));
    json keys = json::array();
    for (auto& c : n.children)
        keys.push_back(nodeToJson(*c));
    j["values"] = std::move(values);
    j["keys"] = std::move(keys);
    return j;
}

// Appends to n, which must therefore start out empty. Missing lists count as empty, but a value
// without its name, type or data throws, and readFile() turns that into a failed read.
void nodeFromJson(const json& j, Node& n) {
    n.name = j.value("name", "");
    if (j.contains("values"))
        for (auto& v : j["values"])
            n.values.emplace_back(v.at("name").get<std::string>(), valueFromJson(v));
    if (j.contains("keys"))
        for (auto& k : j["keys"]) {
            auto c = std::make_unique<Node>();
            nodeFromJson(k, *c);
            n.children.push_back(std::move(c));
        }
}

} // namespace

// ---- hives on disk -------------------------------------------------------------------

namespace {

Stamp stampOf(const struct stat& st) {
    return Stamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

} // namespace

// Reads the file into root. A missing file is an empty hive; a damaged one fails.
bool readFile(const fs::path& file, Hive& hive) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    hive.root = Node{};
    if (fd < 0) {
        // The default stamp has size -1, which no real file has. It matches while the file stays
        // missing and differs as soon as one appears, which makes current() read it.
        hive.stamp = Stamp{};
        hive.loaded = true;
        return errno == ENOENT;
    }
    struct stat st;
    std::string text;
    bool ok = ::fstat(fd, &st) == 0;
    if (ok) {
        text.resize(std::size_t(st.st_size));
        std::size_t got = 0;
        while (got < text.size()) {
            ssize_t n = ::read(fd, text.data() + got, text.size() - got);
            // A result of 0 means the file ended before the size fstat() gave, so the text is
            // incomplete and must not be parsed.
            if (n <= 0) {
                ok = false;
                break;
            }
            got += std::size_t(n);
        }
    }
    ::close(fd);
    if (!ok)
        return false;
    try {
        if (!text.empty())
            nodeFromJson(json::parse(text).at("root"), hive.root);
    } catch (const std::exception&) {
        // Parsing may have stopped midway; the part already built must not pass for the hive.
        hive.root = Node{};
        return false;
    }
    // Taken from the open descriptor rather than the path, so it describes the file these bytes
    // came from even if a rename has replaced it since.
    hive.stamp = stampOf(st);
    hive.loaded = true;
    return true;
}

namespace {

// Flushes a folder's entries, so a rename in it survives a power loss.
void syncFolder(const fs::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

// Call with the hive's lock held. The new content goes to a temporary file that is then renamed
// over the old one, so a reader, which takes no file lock, sees either the old hive or the new
// one, whole.
bool writeFile(const fs::path& file, Hive& hive) {
    std::string text;
    try {
        text = json{{"format", 1}, {"root", nodeToJson(hive.root)}}.dump(1);
    } catch (const std::exception&) {
        return false; // nothing on disk has changed
    }
    fs::path tmp = file;
    // In the same folder, because rename() cannot cross file systems; lockHive() relies on this
    // suffix to find leftovers.
    tmp += ".tmp." + std::to_string(::getpid());
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    std::size_t put = 0;
    bool ok = true;
    while (put < text.size()) {
        ssize_t n = ::write(fd, text.data() + put, text.size() - put);
        if (n <= 0) {
            ok = false;
            break;
        }
        put += std::size_t(n);
    }
    // The rename must not publish a file whose bytes are not yet on disk.
    ok = ok && ::fsync(fd) == 0;
    // close() stands first so that it runs even after an earlier failure.
    ok = ::close(fd) == 0 && ok;
    if (ok && ::rename(tmp.c_str(), file.c_str()) != 0)
        ok = false;
    if (!ok) {
        ::unlink(tmp.c_str());
        return false;
    }
    syncFolder(file.parent_path());
    struct stat st;
    // Records the file just written as the one in memory, so the next current() does not read it
    // back.
    if (::stat(file.c_str(), &st) == 0)
        hive.stamp = stampOf(st);
    return true;
}

State& state() {
    static State* s = new State;
    return *s;
}

Hive* current(State& s, const fs::path& file) {
    Hive& hive = s.hives[file];
    struct stat st;
    Stamp now;
    if (::stat(file.c_str(), &st) == 0)
        now = stampOf(st);
    // While a batch is open its changes are only in memory. The file is still the one read at the
    // batch's start, so the stamp matches and reads in this process see those changes.
    if (!hive.loaded || !(now == hive.stamp)) {
        if (!readFile(file, hive))
            return nullptr;
    }
    return &hive;
}

int lockHive(const fs::path& file) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    // The lock sits on a file of its own because writeFile() replaces the hive file: a lock on
    // that would stay with the old file, and the next process would lock the new one at the same
    // time.
    fs::path lockName = file;
    lockName += ".lock";
    int lock = ::open(lockName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lock < 0)
        return -1;
    // Waits without a time limit for another holder; a signal only restarts the wait.
    while (::flock(lock, LOCK_EX) != 0) {
        if (errno != EINTR) {
            ::close(lock);
            return -1;
        }
    }
    // Only the lock holder writes a temporary file, so any left now is a killed writer's.
    std::string prefix = file.filename().string() + ".tmp.";
    for (auto& e : fs::directory_iterator(file.parent_path(), ec))
        if (e.path().filename().string().rfind(prefix, 0) == 0)
            fs::remove(e.path(), ec);
    return lock;
}

void unlockHive(int lock) {
    ::flock(lock, LOCK_UN);
    ::close(lock);
}

} // namespace host::registry::detail

namespace host::registry {

using namespace detail;

fs::path storeDirectory() {
    // A variable set to an empty string counts as unset. Without a usable HOME the store lies
    // below the current directory.
    if (const char* home = std::getenv("PLOTVANE_HOME"); home && *home)
        return fs::path(home);
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        return fs::path(xdg) / "plotvane";
    const char* home = std::getenv("HOME");
    return fs::path(home && *home ? home : ".") / ".config" / "plotvane";
}

Batch::Batch() {
    State& s = state();
    std::lock_guard g(s.mutex);
    // The depth belongs to the process, not the thread: while it is above 0, changes by other
    // threads join the batch too. Nested batches only count up.
    ++s.batchDepth;
}

Batch::~Batch() {
    // Does nothing after an explicit commit(). The status is lost here, so a caller that needs to
    // know whether the write succeeded must call commit() itself.
    commit();
}

LONG Batch::commit() noexcept {
    if (!open_)
        return ERROR_SUCCESS;
    open_ = false;
    State& s = state();
    std::lock_guard g(s.mutex);
    // An inner batch reports success with nothing written yet. With two open, the first commit
    // takes the depth from 2 to 1 and returns; the second reaches 0 and writes for both.
    if (--s.batchDepth > 0)
        return ERROR_SUCCESS;
    LONG status = ERROR_SUCCESS;
    // Hives are written one by one, and a failure in one does not keep the others from being
    // written; the status is that of the last failure.
    for (auto& [file, held] : s.held) {
        try {
            Hive& hive = s.hives[file];
            if (held.failed) {
                status = ERROR_CANTWRITE;
            } else if (held.dirty && !writeFile(file, hive)) {
                status = ERROR_CANTWRITE;
                // The tree now holds changes the disk lacks, so the next use must read the file
                // again.
                hive.loaded = false;
            }
        } catch (...) {
            status = ERROR_OUTOFMEMORY;
        }
        // Comes after the write and outside the try block, so the lock is released even when
        // writing throws; it is -1 if it was never obtained.
        if (held.lock >= 0)
            unlockHive(held.lock);
    }
    // An empty map makes the next batch lock and read each hive afresh on its first change.
    s.held.clear();
    return status;
}

} // namespace host::registry
