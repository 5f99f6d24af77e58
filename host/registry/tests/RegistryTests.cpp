/*
 * Drives the settings store through its C calls and through Key and Batch, checking status codes,
 * stored bytes and the hive files themselves. The listener in the test main points $PLOTVANE_HOME
 * at a fresh folder before each test, so tests create the keys they need and may damage or replace
 * hive files freely. Most checks write through one handle and read through another or by path.
 * Tests about locking and merging fork children that share the parent's store folder and report
 * back through their exit status alone.
 */
#include "host/registry/Registry.h"
#include "host/registry/testing/TemporaryStore.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using host::registry::Key;

namespace {

// Reads in binary so the comparison is byte for byte. A file that cannot be opened gives an empty
// string, not an error.
std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Worked out at each call, because storeDirectory() reads the environment afresh and the folder
// differs from test to test.
fs::path userHive() {
    return host::registry::storeDirectory() / "HKEY_CURRENT_USER.json";
}

} // namespace

TEST(Registry, OpenFindsExistingKeysOnlyIgnoringCase) {
    HKEY h = 0;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\VEXO\\Export", 0, KEY_READ, &h),
              ERROR_FILE_NOT_FOUND);
    // A failed open must hand out no handle, so h still reads 0 and there is nothing to close.
    EXPECT_EQ(h, 0u);

    DWORD disposition = 0;
    // One call makes all four levels; the disposition speaks of the last one, ExportDlg.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\VEXO\\Export\\ExportDlg", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &h, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    RegCloseKey(h);
    // The same path in other case must land on the same key. A comparison that minded case would
    // make a second key and report REG_CREATED_NEW_KEY.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "software\\vexo\\EXPORT\\exportdlg", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &h, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    RegCloseKey(h);

    // Every key on the way was made, and each opens under any case.
    for (const char* path : {"Software", "SOFTWARE\\vexo", "Software\\Vexo\\Export\\EXPORTDLG"}) {
        ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_READ, &h), ERROR_SUCCESS) << path;
        RegCloseKey(h);
    }
    // The other hive is separate.
    EXPECT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "Software", 0, KEY_READ, &h), ERROR_FILE_NOT_FOUND);
    // Each successful open above was paired with a RegCloseKey, and the failed ones must not have
    // added an entry to the handle table.
    EXPECT_EQ(host::registry::openHandleCount(), 0u);
}

TEST(Registry, QueryReportsTypeAndSizeAndRefusesSmallBuffers) {
    auto key = Key::create(HKEY_CURRENT_USER, "Software\\VEXO\\Export\\ExportDlg");
    ASSERT_TRUE(key);
    // An array, not a pointer, so that sizeof gives the length with the zero; the store keeps
    // exactly the bytes it is told to.
    const char text[] = "C:\\Maps"; // 8 bytes with the terminating zero
    ASSERT_EQ(RegSetValueExA(key->handle(), "WorkingDirectory", 0, REG_SZ,
                             reinterpret_cast<const BYTE*>(text), sizeof text),
              ERROR_SUCCESS);

    DWORD type = 0, size = 0;
    // Asks for type and size without a buffer. The lower-case name also shows that value names,
    // like key names, ignore case.
    ASSERT_EQ(RegQueryValueExA(key->handle(), "workingdirectory", nullptr, &type, nullptr, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, sizeof text);

    BYTE small[4] = {};
    // The size is both input and output: it goes in as the room available, 4, and comes back as
    // the room needed, 8. It has to be set again before each call that passes a buffer.
    size = sizeof small;
    EXPECT_EQ(RegQueryValueExA(key->handle(), "WorkingDirectory", nullptr, &type, small, &size),
              ERROR_MORE_DATA);
    EXPECT_EQ(size, sizeof text);

    BYTE buf[32] = {};
    size = sizeof buf;
    ASSERT_EQ(RegQueryValueExA(key->handle(), "WorkingDirectory", nullptr, &type, buf, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(size, sizeof text);
    EXPECT_STREQ(reinterpret_cast<char*>(buf), text);

    EXPECT_EQ(RegQueryValueExA(key->handle(), "LastExporter", nullptr, &type, buf, &size),
              ERROR_FILE_NOT_FOUND);
}

TEST(Registry, TypedValuesKeepTheirBytes) {
    auto key = Key::create(HKEY_CURRENT_USER, "Software\\Test");
    ASSERT_TRUE(key);
    // Zeros at the front and the end and bytes above 0x7F: a store that treated the data as text
    // would cut it short or alter it.
    const std::vector<BYTE> odd = {0, 255, 0x80, 'a', 0, 0};
    EXPECT_EQ(key->setText("text", "Ä text with ümlauts"), ERROR_SUCCESS);
    EXPECT_EQ(key->setBytes("bytes", odd), ERROR_SUCCESS);
    // Above the largest signed 32-bit number, so passing it through a signed type on the way to
    // the file or back would show up as -2.
    EXPECT_EQ(key->setNumber("number", 0xFFFFFFFEu), ERROR_SUCCESS);
    EXPECT_EQ(key->setTexts("list", {"one", "two", "three"}), ERROR_SUCCESS);
    // A text value with bytes no text holds is still kept exactly.
    EXPECT_EQ(key->setValue("raw", {REG_SZ, {'a', 0xFF, 0, 'b'}}), ERROR_SUCCESS);

    // Read back through a second handle.
    auto again = Key::open(HKEY_CURRENT_USER, "software\\test");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->text("text"), "Ä text with ümlauts");
    EXPECT_EQ(again->value("bytes")->type, REG_BINARY);
    EXPECT_EQ(again->value("bytes")->data, odd);
    EXPECT_EQ(again->number("number"), 0xFFFFFFFEu);
    EXPECT_EQ(again->texts("list"), (std::vector<std::string>{"one", "two", "three"}));
    // Read with value() rather than text(), to compare all four bytes including the zero in the
    // middle.
    EXPECT_EQ(again->value("raw")->data, (std::vector<BYTE>{'a', 0xFF, 0, 'b'}));
    EXPECT_FALSE(again->number("text")); // typed: a text is no number
    // The order of first setting, not the alphabet, which would put "bytes" before "text".
    EXPECT_EQ(again->valueNames(),
              (std::vector<std::string>{"text", "bytes", "number", "list", "raw"}));
}

TEST(Registry, ValueWritesNeverCreateKeys) {
    auto parent = Key::create(HKEY_CURRENT_USER, "Software\\VEXO");
    auto doomed = Key::create(HKEY_CURRENT_USER, "Software\\VEXO\\Doomed");
    ASSERT_TRUE(parent && doomed);
    // Deletes the key while doomed still holds a handle to it. A handle records a hive file and a
    // path, not a tree node, so it stays open but now names a key that is gone.
    ASSERT_EQ(RegDeleteKeyA(parent->handle(), "Doomed"), ERROR_SUCCESS);

    // The write must fail rather than bring the key back, which the open by path on the next line
    // confirms.
    EXPECT_EQ(doomed->setText("Name", "x"), ERROR_KEY_DELETED);
    EXPECT_FALSE(Key::open(HKEY_CURRENT_USER, "Software\\VEXO\\Doomed"));
    EXPECT_FALSE(doomed->text("Name"));

    // A key opened for reading refuses writes.
    auto readOnly = Key::open(HKEY_CURRENT_USER, "Software\\VEXO", KEY_READ);
    ASSERT_TRUE(readOnly);
    EXPECT_EQ(readOnly->setText("Name", "x"), ERROR_ACCESS_DENIED);
    // Neither a root nor a number handed out: opened keys count up from 1, and the roots have the
    // top bit set.
    EXPECT_EQ(RegSetValueExA(0x1234567, "Name", 0, REG_SZ, nullptr, 0), ERROR_INVALID_HANDLE);
}

TEST(Registry, EveryCallRefusesUnknownHandlesAndDeletedKeys) {
    auto parent = Key::create(HKEY_CURRENT_USER, "Software\\VEXO");
    auto gone = Key::create(HKEY_CURRENT_USER, "Software\\VEXO\\Gone");
    ASSERT_TRUE(parent && gone);
    ASSERT_EQ(RegDeleteKeyA(parent->handle(), "Gone"), ERROR_SUCCESS);

    // One row per call that takes a handle, each reduced to the same shape so the loop below can
    // run it on a bad handle and on a deleted key. The name is printed when a row fails.
    const struct {
        const char* call;
        std::function<LONG(HKEY)> run;
    } calls[] = {
        {"open",
         [](HKEY h) {
             HKEY r;
             // The empty subkey asks for a new handle to h itself, so the answer depends on h
             // alone. r is never read, since the call is expected to fail.
             return RegOpenKeyExA(h, "", 0, KEY_READ, &r);
         }},
        {"create",
         [](HKEY h) {
             HKEY r;
             // Creating normally fills in missing keys above the new one; a deleted key behind the
             // handle must not be revived that way.
             return RegCreateKeyExA(h, "Sub", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &r, nullptr);
         }},
        {"query",
         [](HKEY h) { return RegQueryValueExA(h, "v", nullptr, nullptr, nullptr, nullptr); }},
        {"set", [](HKEY h) { return RegSetValueExA(h, "v", 0, REG_SZ, nullptr, 0); }},
        {"delete value", [](HKEY h) { return RegDeleteValueA(h, "v"); }},
        {"delete key", [](HKEY h) { return RegDeleteKeyA(h, "Sub"); }},
        {"enumerate keys",
         [](HKEY h) {
             char name[8];
             DWORD n = sizeof name;
             return RegEnumKeyExA(h, 0, name, &n, nullptr, nullptr, nullptr, nullptr);
         }},
        {"enumerate values",
         [](HKEY h) {
             char name[8];
             DWORD n = sizeof name;
             return RegEnumValueA(h, 0, name, &n, nullptr, nullptr, nullptr, nullptr);
         }},
    };
    for (const auto& c : calls) {
        EXPECT_EQ(c.run(0x1234567), ERROR_INVALID_HANDLE) << c.call;
        EXPECT_EQ(c.run(gone->handle()), ERROR_KEY_DELETED) << c.call;
    }
}

TEST(Registry, DeletingKeysAndEnumeratingInCreationOrder) {
    // Made in neither alphabetical nor reverse order, so sorting would be noticed. The third path
    // makes Mid on the way to Deep.
    for (const char* path : {"Root\\Zeta", "Root\\alpha", "Root\\Mid\\Deep"})
        ASSERT_TRUE(Key::create(HKEY_CLASSES_ROOT, path));
    // Full access, because this handle also deletes keys and sets a value further down.
    auto root = Key::open(HKEY_CLASSES_ROOT, "Root", KEY_ALL_ACCESS);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->subkeyNames(), (std::vector<std::string>{"Zeta", "alpha", "Mid"}));

    // Too short for the first name: "Zeta" takes 4 characters and a terminating zero.
    char name[3];
    DWORD cch = sizeof name;
    EXPECT_EQ(RegEnumKeyExA(root->handle(), 0, name, &cch, nullptr, nullptr, nullptr, nullptr),
              ERROR_MORE_DATA);
    cch = sizeof name;
    // Three subkeys have the indexes 0 to 2, so 3 is the first past the end. That status is how a
    // caller's loop learns to stop.
    EXPECT_EQ(RegEnumKeyExA(root->handle(), 3, name, &cch, nullptr, nullptr, nullptr, nullptr),
              ERROR_NO_MORE_ITEMS);

    EXPECT_EQ(RegDeleteKeyA(root->handle(), "Mid"), ERROR_ACCESS_DENIED); // has a subkey
    EXPECT_EQ(RegDeleteKeyA(root->handle(), "Missing"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteTreeA(root->handle(), "MID"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyA(root->handle(), "ZETA"), ERROR_SUCCESS);
    // Only the two successful deletions took effect; the refused ones left the tree as it was.
    EXPECT_EQ(root->subkeyNames(), (std::vector<std::string>{"alpha"}));

    EXPECT_EQ(root->setText("v", "1"), ERROR_SUCCESS);
    EXPECT_EQ(root->deleteValue("V"), ERROR_SUCCESS);
    EXPECT_EQ(root->deleteValue("V"), ERROR_FILE_NOT_FOUND);
}

TEST(Registry, StoreLocationFollowsTheSettings) {
    std::string saved[3];
    const char* names[] = {"PLOTVANE_HOME", "XDG_CONFIG_HOME", "HOME"};
    for (int i = 0; i < 3; ++i)
        saved[i] = std::getenv(names[i]) ? std::getenv(names[i]) : "";

    ::setenv("PLOTVANE_HOME", "/tmp/pv-a", 1);
    ::setenv("XDG_CONFIG_HOME", "/tmp/xdg", 1);
    // $PLOTVANE_HOME wins over $XDG_CONFIG_HOME and is used as it stands, while the two fallbacks
    // below have a plotvane folder added.
    EXPECT_EQ(host::registry::storeDirectory(), fs::path("/tmp/pv-a"));
    ::unsetenv("PLOTVANE_HOME");
    EXPECT_EQ(host::registry::storeDirectory(), fs::path("/tmp/xdg/plotvane"));
    ::unsetenv("XDG_CONFIG_HOME");
    ::setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(host::registry::storeDirectory(), fs::path("/home/someone/.config/plotvane"));

    // The environment belongs to the whole process, so the values are put back for the tests that
    // follow.
    for (int i = 0; i < 3; ++i)
        if (saved[i].empty())
            ::unsetenv(names[i]);
        else
            ::setenv(names[i], saved[i].c_str(), 1);
}

// plotvane run against the build tree writes its user hive there; a test's store must not
// start from what that run recorded.
TEST(Registry, ATestStoreTakesOnlyTheBuildTreesRegistrations) {
    host::testing::TemporaryFolder build;
    { std::ofstream(fs::path(build.path()) / "HKEY_CLASSES_ROOT.json") << "{}"; }
    { std::ofstream(fs::path(build.path()) / "HKEY_CURRENT_USER.json") << "{}"; }
    // An unset variable is saved, and later put back, as an empty string, which TemporaryStore
    // treats like an unset one.
    std::string saved = std::getenv("PV_BUILD_STORE") ? std::getenv("PV_BUILD_STORE") : "";
    ::setenv("PV_BUILD_STORE", build.path().c_str(), 1);
    {
        // Nested inside the store the listener made for this test. Its constructor reads
        // $PV_BUILD_STORE, so the variable must be set first; its destructor points $PLOTVANE_HOME
        // back at the outer store.
        host::registry::testing::TemporaryStore store;
        EXPECT_TRUE(fs::exists(store.path() / "HKEY_CLASSES_ROOT.json"));
        EXPECT_FALSE(fs::exists(store.path() / "HKEY_CURRENT_USER.json"));
    }
    ::setenv("PV_BUILD_STORE", saved.c_str(), 1);
}

TEST(Registry, WritesLeaveOneWholeFileAndADamagedFileIsRefused) {
    auto key = Key::create(HKEY_CURRENT_USER, "Software\\Test");
    ASSERT_TRUE(key);
    ASSERT_EQ(key->setText("a", "1"), ERROR_SUCCESS);
    for (auto& e : fs::directory_iterator(host::registry::storeDirectory()))
        EXPECT_EQ(e.path().string().find(".tmp"), std::string::npos) << e.path();

    { std::ofstream(userHive(), std::ios::trunc) << "{ not json"; }
    HKEY h = 0;
    // The key was readable a moment ago, but the file no longer matches the stamp taken when it
    // was read, so the tree in memory must not be used to answer.
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &h), ERROR_BADDB);
    // The handle was opened while the file was good. A change still starts from a fresh read, and
    // that read fails before anything is written.
    EXPECT_NE(key->setText("b", "2"), ERROR_SUCCESS);
    EXPECT_EQ(readAll(userHive()), "{ not json"); // refused, not overwritten
}

TEST(Registry, TwoProcessesWritingAtOnceLoseNothing) {
    // Made before the fork, since the children only open this key and count a failed open as an
    // error.
    ASSERT_TRUE(Key::create(HKEY_CURRENT_USER, "Software\\Race"));
    constexpr int kWriters = 2, kValues = 60;
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // The child leaves through _exit, so it never returns into the test framework or runs the
        // TemporaryStore destructor, which would delete the folder the parent and the other child
        // are using.
        if (pid == 0) {
            int bad = 0;
            for (int i = 0; i < kValues; ++i) {
                // Each write opens afresh, as separate programs would.
                auto key = Key::open(HKEY_CURRENT_USER, "Software\\Race", KEY_ALL_ACCESS);
                // The writer's number is part of the name, as in w1_30, so the two never set the
                // same value and a missing name means one writer overwrote the other's work.
                std::string name = "w" + std::to_string(w) + "_" + std::to_string(i);
                if (!key || key->setNumber(name, DWORD(i)) != ERROR_SUCCESS)
                    ++bad;
                // Keys too, not only values.
                if (i % 10 == 0 && !Key::create(HKEY_CURRENT_USER, "Software\\Race\\" + name))
                    ++bad;
            }
            ::_exit(bad ? 1 : 0);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // WIFEXITED comes first because a child killed by a signal has no exit code to look at.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    auto key = Key::open(HKEY_CURRENT_USER, "Software\\Race");
    ASSERT_TRUE(key);
    // The count, 2 * 60 = 120, rules out extra or doubled names; the loop below then checks each
    // number.
    EXPECT_EQ(key->valueNames().size(), std::size_t(kWriters * kValues));
    for (int w = 0; w < kWriters; ++w)
        for (int i = 0; i < kValues; ++i)
            EXPECT_EQ(key->number("w" + std::to_string(w) + "_" + std::to_string(i)), DWORD(i));
    // Each writer makes a key at i = 0, 10, 20, 30, 40 and 50, so 120 / 10 = 12 in all.
    EXPECT_EQ(key->subkeyNames().size(), std::size_t(kWriters * kValues / 10));
}

TEST(Registry, ABatchWritesOnceAtItsEnd) {
    ASSERT_TRUE(Key::create(HKEY_CURRENT_USER, "Software\\Batch"));
    struct stat before, during, after;
    // The inode number serves as the mark of a rewrite: a write renames a new file over the old
    // one, and as both exist until then, their numbers differ.
    ASSERT_EQ(::stat(userHive().c_str(), &before), 0);
    {
        host::registry::Batch batch;
        for (int i = 0; i < 20; ++i) {
            auto key = Key::create(HKEY_CURRENT_USER, "Software\\Batch\\K" + std::to_string(i));
            ASSERT_TRUE(key);
            ASSERT_EQ(key->setNumber("n", DWORD(i)), ERROR_SUCCESS);
        }
        // The batch reads its own changes; the file is still the old one.
        EXPECT_EQ(Key::open(HKEY_CURRENT_USER, "Software\\Batch\\K7")->number("n"), 7u);
        ASSERT_EQ(::stat(userHive().c_str(), &during), 0);
        // Same inode after 20 new keys and 20 values: the changes are still only in memory.
        EXPECT_EQ(during.st_ino, before.st_ino);
    }
    // The scope has closed, so the Batch destructor has run and written the hive.
    ASSERT_EQ(::stat(userHive().c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino);
    // Another process sees everything the batch wrote.
    pid_t pid = ::fork();
    if (pid == 0) {
        auto key = Key::open(HKEY_CURRENT_USER, "Software\\Batch");
        ::_exit(key && key->subkeyNames().size() == 20 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(Registry, TextsThatAreNotStrictUtf8KeepTheirBytesAndReleaseTheLock) {
    auto key = Key::create(HKEY_CURRENT_USER, "Software\\Odd");
    ASSERT_TRUE(key);
    // An encoded surrogate, an overlong slash, a code point above U+10FFFF, Latin-1.
    const std::vector<std::string> texts{"a\xED\xA0\x80z", "\xC0\xAF", "\xF4\x90\x80\x80",
                                         "caf\xE9"};
    for (std::size_t i = 0; i < texts.size(); ++i) {
        std::string name = "t" + std::to_string(i);
        // Such texts are kept as bytes instead of being handed to the JSON writer, which refuses
        // them. Reading back through a new handle must give the same string.
        ASSERT_EQ(key->setText(name, texts[i]), ERROR_SUCCESS) << i;
        EXPECT_EQ(Key::open(HKEY_CURRENT_USER, "Software\\Odd")->text(name), texts[i]) << i;
    }
    // A name the file cannot hold fails that one call.
    EXPECT_EQ(key->setText("bad\xC0\xAF", "x"), ERROR_INVALID_PARAMETER);
    // Key names follow the same rule as value names; here the failure shows as an empty optional.
    EXPECT_FALSE(Key::create(HKEY_CURRENT_USER, "Software\\Odd\\\xED\xA0\x80"));

    // A writer killed between writing its temporary file and renaming it leaves it behind.
    fs::path stale = userHive();
    // Appended to the whole file name, giving HKEY_CURRENT_USER.json.tmp.999999 beside the hive.
    stale += ".tmp.999999";
    { std::ofstream(stale) << "{"; }
    // Another process writes at once rather than waiting on a lock nobody releases.
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The alarm ends a child stuck on a lock after 10 seconds. Its death by signal then fails the
    // WIFEXITED check, where the parent would otherwise wait for ever.
    if (pid == 0) {
        ::alarm(10);
        auto k = Key::open(HKEY_CURRENT_USER, "Software\\Odd", KEY_ALL_ACCESS);
        ::_exit(k && k->setNumber("child", 1) == ERROR_SUCCESS ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // This handle was opened before the child wrote, yet it must see the new value, and the
    // earlier odd text must have survived the child's rewrite of the file.
    EXPECT_EQ(key->number("child"), 1u);
    EXPECT_EQ(key->text("t0"), texts[0]);
    // The leftover is gone once the child has written, so interrupted writes do not pile up files
    // in the store.
    EXPECT_FALSE(fs::exists(stale));
}
