/*
 * Tests a registry that stores Windows-style keys and typed values in a database file, checking
 * paths, case folding, value encoding, access rules and sharing between connections, threads and
 * processes. Each RegistryTest case gets a fresh TempDir and a Registry opened on registry.db in
 * SetUp, so no state carries between tests. Before a call that should fail, a test clears the
 * thread's last error with SetLastError(0), so the GetLastError check that follows proves that
 * very call set the code. Process tests fork first and open their own connections afterwards, and
 * coordinate the two sides through pipes.
 */
#include "platform/Registry.h"

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/LastError.h"
#include "support/TempDir.h"

namespace lumexa::platform {
namespace {

using test::TempDir;

// Copies the characters into a byte vector. A C string literal passed here converts to string_view
// only up to its first NUL, so tests that need embedded NULs pass a string_view or std::string
// with an explicit length.
std::vector<std::uint8_t> Bytes(std::string_view text)
{
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// The registry at `path`, or nullptr when it does not open.
std::unique_ptr<Registry> OpenOrNull(const std::string& path)
{
    // OpenDatabase returns a result object that tests as false on failure; on success the owned
    // Registry is moved out of it.
    auto opened = Registry::OpenDatabase(path);
    // Moving the result before calling Value lets the unique_ptr leave the temporary instead of
    // being copied.
    return opened ? std::move(opened).Value() : nullptr;
}

// Fixture that opens a registry on a file in a per-test temporary directory before each test body
// runs.
class RegistryTest : public ::testing::Test
{
protected:
    // A fatal assertion here makes gtest skip the test body, so each test may dereference reg
    // without checking it.
    void SetUp() override
    {
        // Opening a path that does not yet exist must create the database, since the directory
        // starts empty.
        auto opened = Registry::OpenDatabase(DbPath());
        ASSERT_TRUE(opened) << opened.ErrorMessage();
        reg = std::move(opened).Value();
    }

    // The file name is fixed so tests can reopen the same database through a second connection or
    // after a reset.
    std::string DbPath() const { return dir / "registry.db"; }

    // Declared before reg, so members are destroyed in reverse order and the registry connection
    // closes before the directory object is torn down.
    TempDir dir;
    std::unique_ptr<Registry> reg;
};

// ---- Opening the database -----------------------------------------------------------------

TEST_F(RegistryTest, ReopenedDatabaseKeepsItsData)
{
    // Create returns a writable handle, and SetDword is chained on it directly; the handle is
    // dropped at the end of the statement.
    ASSERT_TRUE(reg->Create(HKEY_CURRENT_USER, "Software\\Kept")->SetDword("n", 7));
    // Destroying the registry closes its connection, so the following read can only succeed if the
    // value reached the file.
    reg.reset();
    reg = OpenOrNull(DbPath());
    ASSERT_TRUE(reg);
    auto key = reg->Open(HKEY_CURRENT_USER, "Software\\Kept");
    ASSERT_TRUE(key);
    std::uint32_t value = 0;
    EXPECT_EQ(key->GetDword("n", value), RegRead::Ok);
    EXPECT_EQ(value, 7u);
}

TEST_F(RegistryTest, DatabaseUsesWriteAheadLog)
{
    // One write is enough to start the write-ahead log.
    ASSERT_TRUE(reg->Create(HKEY_CURRENT_USER, "Software\\Wal")->SetDword("n", 1));
    // SQLite names its write-ahead log after the database file with a "-wal" suffix.
    EXPECT_TRUE(std::filesystem::exists(DbPath() + "-wal"));
}

TEST(RegistryOpenTest, RejectsAFileThatIsNotARegistryDatabase)
{
    TempDir dir;
    // 4096 bytes of 'x' form a file that exists but has no database header, which is a different
    // failure from a missing file.
    test::WriteHostFile(dir / "text.db", std::string(4096, 'x'));
    const auto text = Registry::OpenDatabase(dir / "text.db");
    EXPECT_FALSE(text);
    // The message is checked for its wording so a caller can tell a foreign file from an
    // unreachable path.
    EXPECT_NE(text.ErrorMessage().find("not a registry database"), std::string::npos) << text.ErrorMessage();

    // The parent folder does not exist, so the open must fail; only a non-empty message is
    // required here.
    const auto missing = Registry::OpenDatabase(dir / "missing-folder/registry.db");
    EXPECT_FALSE(missing);
    EXPECT_FALSE(missing.ErrorMessage().empty());
}

// ---- Keys ---------------------------------------------------------------------------------

TEST_F(RegistryTest, CreateOpenAndExists)
{
    // Nothing exists in a fresh database, not even the intermediate key.
    EXPECT_FALSE(reg->KeyExists(HKEY_CURRENT_USER, "Software\\Lumexa"));
    // Create makes every missing key along the path, as the three KeyExists checks below confirm
    // for Software, Software\Lumexa and Software\Lumexa\Settings.
    auto created = reg->Create(HKEY_CURRENT_USER, "Software\\Lumexa\\Settings");
    ASSERT_TRUE(created);
    EXPECT_TRUE(created->Writable());
    EXPECT_EQ(created->Root(), HKEY_CURRENT_USER);
    EXPECT_EQ(created->Path(), "Software\\Lumexa\\Settings");
    EXPECT_TRUE(reg->KeyExists(HKEY_CURRENT_USER, "Software"));
    EXPECT_TRUE(reg->KeyExists(HKEY_CURRENT_USER, "Software\\Lumexa"));
    EXPECT_TRUE(reg->KeyExists(HKEY_CURRENT_USER, "Software\\Lumexa\\Settings"));

    auto opened = reg->Open(HKEY_CURRENT_USER, "Software\\Lumexa");
    ASSERT_TRUE(opened);
    // Open without a writable flag yields a read-only handle, while Create always yields a
    // writable one.
    EXPECT_FALSE(opened->Writable());

    SetLastError(0);
    EXPECT_FALSE(reg->Open(HKEY_CURRENT_USER, "Software\\Missing"));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    // An empty path opens the root key itself, whose Path is also empty.
    auto root = reg->Open(HKEY_CURRENT_USER, "");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->Path(), "");
    // SubKeyNames lists only direct children: the root sees Software, not Lumexa or Settings.
    EXPECT_EQ(root->SubKeyNames(), std::vector<std::string>{"Software"});
}

TEST_F(RegistryTest, RootsAreSeparateStores)
{
    ASSERT_TRUE(reg->Create(HKEY_LOCAL_MACHINE, "Software\\Only"));
    // A key created under HKEY_LOCAL_MACHINE must not appear under any of the other four roots
    // that have a store.
    for (const HKEY other : {HKEY_CURRENT_USER, HKEY_USERS, HKEY_CLASSES_ROOT, HKEY_CURRENT_CONFIG})
        EXPECT_FALSE(reg->KeyExists(other, "Software\\Only")) << other;
}

TEST_F(RegistryTest, KeysAreCaseInsensitiveAndKeepTheirFirstSpelling)
{
    ASSERT_TRUE(reg->Create(HKEY_CURRENT_USER, "Software\\MyApp"));
    // Lookup ignores case, but Path reports the spelling stored when the key was first created.
    auto opened = reg->Open(HKEY_CURRENT_USER, "SOFTWARE\\myapp");
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->Path(), "Software\\MyApp");

    // Create with a differently cased path reuses the existing segments and only adds Sub, so Path
    // shows MyApp's original spelling.
    auto sub = reg->Create(HKEY_CURRENT_USER, "software\\MYAPP\\Sub");
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->Path(), "Software\\MyApp\\Sub");
    // Only one child exists; the differently cased Create did not make a second MyApp.
    EXPECT_EQ(reg->Open(HKEY_CURRENT_USER, "Software")->SubKeyNames(), std::vector<std::string>{"MyApp"});

    // Letters beyond ASCII fold too.
    ASSERT_TRUE(reg->Create(HKEY_CURRENT_USER, "Software\\Größe\\Ärger"));
    auto folded = reg->Open(HKEY_CURRENT_USER, "software\\GRÖSSE\\ärger");
    // Folding is per character, so ß cannot match the two letters SS and the path lengths differ.
    EXPECT_FALSE(folded); // ß has no simple upper case: GRÖSSE is another name
    // Here each letter has a one-to-one case partner, so ö matches Ö, ß matches ß, and ä matches
    // Ä.
    folded = reg->Open(HKEY_CURRENT_USER, "software\\GRößE\\äRGER");
    ASSERT_TRUE(folded);
    EXPECT_EQ(folded->Path(), "Software\\Größe\\Ärger");
}

TEST_F(RegistryTest, PathSyntax)
{
    // A single leading backslash is dropped, so the stored path starts at Software.
    auto leading = reg->Create(HKEY_CURRENT_USER, "\\Software\\Lead");
    ASSERT_TRUE(leading);
    EXPECT_EQ(leading->Path(), "Software\\Lead");
    EXPECT_TRUE(reg->Open(HKEY_CURRENT_USER, "\\Software\\Lead"));
    EXPECT_TRUE(reg->Open(HKEY_CURRENT_USER, "Software\\Lead\\")); // a trailing "\" is ignored too
    // A lone backslash strips to the empty path and so names the root.
    EXPECT_EQ(reg->Open(HKEY_CURRENT_USER, "\\")->Path(), "");

    // Each of these contains two backslashes in a row, which makes an empty segment; both Open and
    // Create must reject it with ERROR_INVALID_PARAMETER rather than treat it as not found.
    for (const char* bad : {"Software\\\\Lead", "\\\\Software", "Software\\Lead\\\\", "a\\\\\\b"}) {
        SetLastError(0);
        EXPECT_FALSE(reg->Open(HKEY_CURRENT_USER, bad)) << bad;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << bad;
        SetLastError(0);
        EXPECT_FALSE(reg->Create(HKEY_CURRENT_USER, bad)) << bad;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << bad;
    }

    // Windows' limits: 255 characters per name.
    EXPECT_TRUE(reg->Create(HKEY_CURRENT_USER, "Software\\" + std::string(255, 'k')));
    SetLastError(0);
    // One character past the 255 limit turns the same call into an invalid-parameter failure.
    EXPECT_FALSE(reg->Create(HKEY_CURRENT_USER, "Software\\" + std::string(256, 'k')));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(RegistryTest, RelativeOperations)
{
    auto software = reg->Create(HKEY_CURRENT_USER, "Software");
    ASSERT_TRUE(software);
    // A relative path may span several segments; the new handle's Path is the full path from the
    // root.
    auto nested = software->CreateSubKey("Vendor\\Product");
    ASSERT_TRUE(nested);
    EXPECT_EQ(nested->Path(), "Software\\Vendor\\Product");
    EXPECT_TRUE(nested->Writable());

    // Relative lookups fold case like absolute ones, and true asks for a writable handle.
    auto reopened = software->OpenSubKey("VENDOR\\product", true);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->Path(), "Software\\Vendor\\Product");
    EXPECT_TRUE(reopened->Writable());

    SetLastError(0);
    // Unlike Registry::Open, which maps an empty path to the root, OpenSubKey and CreateSubKey
    // reject an empty relative path.
    EXPECT_FALSE(software->OpenSubKey(""));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    SetLastError(0);
    EXPECT_FALSE(software->CreateSubKey(""));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    SetLastError(0);
    // A well-formed relative path to a key that does not exist reports ERROR_FILE_NOT_FOUND
    // instead.
    EXPECT_FALSE(software->OpenSubKey("Nope"));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    auto root = reg->Open(HKEY_CURRENT_USER, "", true);
    ASSERT_TRUE(root);
    // From the root handle the joined path has no leading separator: Software\Vendor, not
    // \Software\Vendor.
    auto fromRoot = root->OpenSubKey("Software\\Vendor");
    ASSERT_TRUE(fromRoot);
    EXPECT_EQ(fromRoot->Path(), "Software\\Vendor");
}

TEST_F(RegistryTest, SubKeysAreListedInCaseInsensitiveOrder)
{
    auto parent = reg->Create(HKEY_CURRENT_USER, "Software\\Order");
    // Names are created out of order and in mixed case so the listing order cannot come from
    // insertion or from a plain byte comparison.
    for (const char* name : {"beta", "Alpha", "gamma", "ALPHA2", "Delta", "_under", "0zero"})
        ASSERT_TRUE(parent->CreateSubKey(name));
    // The expected order matches comparing names with letters folded to upper case: '0' (0x30)
    // sorts first, '_' (0x5F) sorts after 'G' (0x47) though it would sort before 'g' (0x67), and
    // Alpha precedes ALPHA2 as its shorter prefix.
    EXPECT_EQ(parent->SubKeyNames(),
              (std::vector<std::string>{"0zero", "Alpha", "ALPHA2", "beta", "Delta", "gamma", "_under"}));
}

TEST_F(RegistryTest, DeleteKeyRemovesTheWholeSubtree)
{
    auto a = reg->Create(HKEY_CURRENT_USER, "Software\\A");
    ASSERT_TRUE(a->SetDword("top", 1));
    ASSERT_TRUE(reg->Create(HKEY_CURRENT_USER, "Software\\A\\B\\C")->SetString("deep", "x"));
    ASSERT_TRUE(reg->Create(HKEY_CURRENT_USER, "Software\\A\\D"));
    // AB shares the text prefix "A" with the key being deleted, so it checks that deletion matches
    // whole path segments.
    ASSERT_TRUE(reg->Create(HKEY_CURRENT_USER, "Software\\AB")->SetDword("sibling", 2));

    // The delete path is given in another case and still removes A with all its descendants and
    // their values.
    EXPECT_TRUE(reg->DeleteKey(HKEY_CURRENT_USER, "software\\a"));
    EXPECT_FALSE(reg->KeyExists(HKEY_CURRENT_USER, "Software\\A"));
    EXPECT_FALSE(reg->KeyExists(HKEY_CURRENT_USER, "Software\\A\\B\\C"));
    EXPECT_TRUE(reg->KeyExists(HKEY_CURRENT_USER, "Software\\AB"));
    EXPECT_TRUE(reg->Open(HKEY_CURRENT_USER, "Software\\AB")->HasValue("sibling"));

    // Recreated keys start empty.
    auto again = reg->Create(HKEY_CURRENT_USER, "Software\\A\\B\\C");
    EXPECT_TRUE(again->ValueNames().empty());
    // A itself was recreated as an intermediate key, and its old value top is gone too.
    EXPECT_FALSE(reg->Open(HKEY_CURRENT_USER, "Software\\A")->HasValue("top"));

    SetLastError(0);
    EXPECT_FALSE(reg->DeleteKey(HKEY_CURRENT_USER, "Software\\Missing"));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    // Relative form.
    auto software = reg->Open(HKEY_CURRENT_USER, "Software", true);
    // The relative form removes B and C but leaves the parent A in place.
    EXPECT_TRUE(software->DeleteSubKeyTree("a\\B"));
    EXPECT_TRUE(reg->KeyExists(HKEY_CURRENT_USER, "Software\\A"));
    EXPECT_FALSE(reg->KeyExists(HKEY_CURRENT_USER, "Software\\A\\B"));
}

TEST_F(RegistryTest, DeleteKeyRefusesAnEmptyOrBlankPath)
{
    ASSERT_TRUE(reg->Create(HKEY_CURRENT_USER, "Software\\Keep"));
    // Each string is empty, blank, a lone separator, or separators mixed with spaces, and every
    // one must fail with ERROR_INVALID_PARAMETER instead of deleting a root.
    for (const char* blank : {"", " ", "\\", "  \\ \\\\  ", "\\\\"}) {
        SetLastError(0);
        EXPECT_FALSE(reg->DeleteKey(HKEY_CURRENT_USER, blank)) << '"' << blank << '"';
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    auto software = reg->Open(HKEY_CURRENT_USER, "Software", true);
    // The same rule holds for a relative delete through a writable handle.
    for (const char* blank : {"", "  ", "\\"}) {
        SetLastError(0);
        EXPECT_FALSE(software->DeleteSubKeyTree(blank)) << '"' << blank << '"';
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    // No failed call above removed anything.
    EXPECT_TRUE(reg->KeyExists(HKEY_CURRENT_USER, "Software\\Keep"));
}

TEST_F(RegistryTest, HandleToADeletedKeyFailsWithKeyDeleted)
{
    // key is writable and reader read-only, and both name a key that the next delete removes
    // together with its parent.
    auto key = reg->Create(HKEY_CURRENT_USER, "Software\\Gone\\Child");
    ASSERT_TRUE(key->SetDword("v", 1));
    auto reader = reg->Open(HKEY_CURRENT_USER, "Software\\Gone\\Child");
    ASSERT_TRUE(reg->DeleteKey(HKEY_CURRENT_USER, "Software\\Gone"));

    // Every failing call below must set ERROR_KEY_DELETED, distinguishing a stale handle from a
    // missing value.
    auto expectDeleted = [](const char* what) { EXPECT_EQ(GetLastError(), ERROR_KEY_DELETED) << what; };
    std::uint32_t dword = 0;
    SetLastError(0);
    EXPECT_FALSE(key->SetDword("v", 2));
    expectDeleted("SetDword");
    SetLastError(0);
    EXPECT_FALSE(key->DeleteValue("v"));
    expectDeleted("DeleteValue");
    SetLastError(0);
    EXPECT_FALSE(reader->QueryValue("v"));
    expectDeleted("QueryValue");
    SetLastError(0);
    EXPECT_FALSE(reader->HasValue("v"));
    expectDeleted("HasValue");
    SetLastError(0);
    // Typed reads still report Missing in their return value, but the last error says the key was
    // deleted.
    EXPECT_EQ(reader->GetDword("v", dword), RegRead::Missing);
    expectDeleted("GetDword");
    SetLastError(0);
    // Listings return empty vectors, so only the last error tells a deleted key from an empty one.
    EXPECT_TRUE(reader->ValueNames().empty());
    expectDeleted("ValueNames");
    SetLastError(0);
    EXPECT_TRUE(reader->SubKeyNames().empty());
    expectDeleted("SubKeyNames");
    SetLastError(0);
    EXPECT_FALSE(key->CreateSubKey("X"));
    expectDeleted("CreateSubKey");
    SetLastError(0);
    EXPECT_FALSE(reader->OpenSubKey("X"));
    expectDeleted("OpenSubKey");

    // A new key of the same name is another key.
    ASSERT_TRUE(reg->Create(HKEY_CURRENT_USER, "Software\\Gone\\Child"));
    SetLastError(0);
    EXPECT_FALSE(key->SetDword("v", 3));
    expectDeleted("SetDword after re-creation");
}

TEST_F(RegistryTest, RootsWithoutAStoreCannotBeOpened)
{
    // These two roots are accepted as root handles but have no store, so Open and Create report
    // ERROR_FILE_NOT_FOUND.
    for (const HKEY root : {HKEY_PERFORMANCE_DATA, HKEY_DYN_DATA}) {
        SetLastError(0);
        EXPECT_FALSE(reg->Open(root, ""));
        EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
        SetLastError(0);
        EXPECT_FALSE(reg->Create(root, "X"));
        EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
        // KeyExists only returns false; it has no error code to check.
        EXPECT_FALSE(reg->KeyExists(root, ""));
    }
    SetLastError(0);
    // A value that is not any root at all fails with ERROR_INVALID_HANDLE instead.
    EXPECT_FALSE(reg->Open(0x12345678u, ""));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

// ---- Values -------------------------------------------------------------------------------

TEST_F(RegistryTest, ValuesAreStoredAsWindowsStoresThem)
{
    auto key = reg->Create(HKEY_CURRENT_USER, "Software\\Bytes");
    // The setters are checked against the raw bytes returned by QueryValue.
    ASSERT_TRUE(key->SetDword("dword", 0x12345678u));
    ASSERT_TRUE(key->SetQword("qword", 0x0102030405060708ull));
    ASSERT_TRUE(key->SetString("sz", "h\xC3\xA9llo"));
    ASSERT_TRUE(key->SetString("expand", "%TEMP%", RegType::ExpandSz));
    ASSERT_TRUE(key->SetMultiString("multi", {"a", "bc"}));
    ASSERT_TRUE(key->SetMultiString("multiEmpty", {}));
    ASSERT_TRUE(key->SetBinary("bin", Bytes(std::string("\x00\xff\x10", 3))));
    ASSERT_TRUE(key->SetBinary("binEmpty", {}));

    // ASSERT_TRUE works inside this lambda because it returns void; a failure ends only the
    // current call.
    auto expect = [&](const char* name, RegType type, std::string_view bytes) {
        const auto value = key->QueryValue(name);
        ASSERT_TRUE(value) << name;
        EXPECT_EQ(value->name, name);
        EXPECT_EQ(value->type, type) << name;
        EXPECT_EQ(value->data, Bytes(bytes)) << name;
    };
    // The DWORD 0x12345678 is stored low byte first as 78 56 34 12, in four bytes.
    expect("dword", RegType::Dword, std::string_view("\x78\x56\x34\x12", 4));
    expect("qword", RegType::Qword, std::string_view("\x08\x07\x06\x05\x04\x03\x02\x01", 8));
    // String values keep their bytes as given and gain one terminating NUL: five characters of
    // text take seven bytes here.
    expect("sz", RegType::Sz, std::string_view("h\xC3\xA9llo\0", 7));
    expect("expand", RegType::ExpandSz, std::string_view("%TEMP%\0", 7));
    // Each item ends with a NUL and the list ends with one more: "a" and "bc" give a NUL bc NUL
    // NUL, six bytes.
    expect("multi", RegType::MultiSz, std::string_view("a\0bc\0\0", 6));
    // An empty list is just the final terminator, one NUL byte, while an empty binary value below
    // has zero bytes.
    expect("multiEmpty", RegType::MultiSz, std::string_view("\0", 1));
    expect("bin", RegType::Binary, std::string_view("\x00\xff\x10", 3));
    expect("binEmpty", RegType::Binary, std::string_view());
}

// Selects which typed getter the TypedReads loop calls; its integer value appears in failure
// labels.
enum class Getter
{
    Dword,
    Qword,
    String,
    Multi,
    Binary,
};

// One row of the TypedReads table: the value name to read, the getter to use and the result it
// must return.
struct TypedCase
{
    const char* value;
    Getter getter;
    RegRead expected;
};

// Typed getters check both the stored type and the data size, then set the last error to match the
// outcome.
TEST_F(RegistryTest, TypedReads)
{
    auto key = reg->Create(HKEY_CURRENT_USER, "Software\\Typed");
    ASSERT_TRUE(key->SetDword("dword", 42));
    ASSERT_TRUE(key->SetQword("qword", 1ull << 40));
    ASSERT_TRUE(key->SetString("sz", "text"));
    ASSERT_TRUE(key->SetString("expand", "%PATH%", RegType::ExpandSz));
    ASSERT_TRUE(key->SetMultiString("multi", {"x", "y"}));
    ASSERT_TRUE(key->SetBinary("binary", Bytes("\x01\x02\x03")));
    ASSERT_TRUE(key->SetValue("none", RegType::None, Bytes("ab")));
    // A Dword-typed value with three bytes, and below one with eight, must be refused by GetDword
    // despite the matching type tag.
    ASSERT_TRUE(key->SetValue("dword3", RegType::Dword, Bytes("\x01\x02\x03")));
    ASSERT_TRUE(key->SetValue("dword8", RegType::Dword, Bytes("12345678")));
    ASSERT_TRUE(key->SetValue("qword4", RegType::Qword, Bytes("1234")));
    // The big-endian DWORD type has the right size but is a different type, so GetDword refuses
    // it.
    ASSERT_TRUE(key->SetValue("bigEndian", RegType::DwordBigEndian, Bytes("1234")));

    // The rows cover each getter on its own type, on neighbouring types, on malformed sizes, and
    // on an absent name.
    const TypedCase cases[] = {
        {"dword", Getter::Dword, RegRead::Ok},
        {"dword", Getter::Qword, RegRead::WrongType},
        {"dword", Getter::String, RegRead::WrongType},
        {"dword", Getter::Binary, RegRead::WrongType},
        {"dword3", Getter::Dword, RegRead::WrongType},
        {"dword8", Getter::Dword, RegRead::WrongType},
        {"bigEndian", Getter::Dword, RegRead::WrongType},
        {"qword", Getter::Qword, RegRead::Ok},
        {"qword", Getter::Dword, RegRead::WrongType},
        {"qword4", Getter::Qword, RegRead::WrongType},
        {"sz", Getter::String, RegRead::Ok},
        {"sz", Getter::Multi, RegRead::WrongType},
        {"sz", Getter::Binary, RegRead::WrongType},
        {"sz", Getter::Dword, RegRead::WrongType},
        {"expand", Getter::String, RegRead::Ok},
        {"multi", Getter::Multi, RegRead::Ok},
        {"multi", Getter::String, RegRead::WrongType},
        {"binary", Getter::Binary, RegRead::Ok},
        {"binary", Getter::String, RegRead::WrongType},
        {"none", Getter::Binary, RegRead::WrongType},
        {"none", Getter::String, RegRead::WrongType},
        {"missing", Getter::Dword, RegRead::Missing},
        {"missing", Getter::Qword, RegRead::Missing},
        {"missing", Getter::String, RegRead::Missing},
        {"missing", Getter::Multi, RegRead::Missing},
        {"missing", Getter::Binary, RegRead::Missing},
    };
    // Fresh output variables each time, so one row's result cannot leak into the next.
    for (const TypedCase& c : cases) {
        std::uint32_t dword = 0;
        std::uint64_t qword = 0;
        std::string text;
        std::vector<std::string> multi;
        std::vector<std::uint8_t> binary;
        SetLastError(0);
        // The switch covers every Getter enumerator, so got is always assigned; the initial value
        // only satisfies the compiler.
        RegRead got = RegRead::Ok;
        switch (c.getter) {
        case Getter::Dword:
            got = key->GetDword(c.value, dword);
            break;
        case Getter::Qword:
            got = key->GetQword(c.value, qword);
            break;
        case Getter::String:
            got = key->GetString(c.value, text);
            break;
        case Getter::Multi:
            got = key->GetMultiString(c.value, multi);
            break;
        case Getter::Binary:
            got = key->GetBinary(c.value, binary);
            break;
        }
        const std::string label = std::string(c.value) + " getter " + std::to_string(static_cast<int>(c.getter));
        EXPECT_EQ(got, c.expected) << label;
        // Missing must come with ERROR_FILE_NOT_FOUND and WrongType with ERROR_INVALID_DATA; rows
        // expecting Ok do not check the error.
        if (c.expected == RegRead::Missing) {
            EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND) << label;
        }
        if (c.expected == RegRead::WrongType) {
            EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA) << label;
        }
    }

    std::uint32_t dword = 0;
    std::uint64_t qword = 0;
    std::string text;
    std::vector<std::string> multi;
    std::vector<std::uint8_t> binary;
    // The uppercase name finds the value stored as dword, confirming value lookups fold case.
    ASSERT_EQ(key->GetDword("DWORD", dword), RegRead::Ok);
    EXPECT_EQ(dword, 42u);
    ASSERT_EQ(key->GetQword("qword", qword), RegRead::Ok);
    EXPECT_EQ(qword, 1ull << 40);
    ASSERT_EQ(key->GetString("sz", text), RegRead::Ok);
    EXPECT_EQ(text, "text");
    // GetString accepts ExpandSz and returns the text as stored, with %PATH% left unexpanded.
    ASSERT_EQ(key->GetString("expand", text), RegRead::Ok);
    EXPECT_EQ(text, "%PATH%");
    ASSERT_EQ(key->GetMultiString("multi", multi), RegRead::Ok);
    EXPECT_EQ(multi, (std::vector<std::string>{"x", "y"}));
    ASSERT_EQ(key->GetBinary("binary", binary), RegRead::Ok);
    EXPECT_EQ(binary, Bytes("\x01\x02\x03"));
}

TEST_F(RegistryTest, StringReadsStopAtTheFirstNul)
{
    auto key = reg->Create(HKEY_CURRENT_USER, "Software\\Nul");
    // SetValue writes raw bytes with any type tag, so these cases build data the typed setters
    // would never produce.
    ASSERT_TRUE(key->SetValue("embedded", RegType::Sz, Bytes(std::string_view("ab\0cd\0", 6))));
    ASSERT_TRUE(key->SetValue("unterminated", RegType::Sz, Bytes("abc")));
    ASSERT_TRUE(key->SetValue("empty", RegType::Sz, {}));
    ASSERT_TRUE(key->SetValue("multiNoEnd", RegType::MultiSz, Bytes(std::string_view("a\0b", 3))));
    ASSERT_TRUE(key->SetValue("multiEarlyEnd", RegType::MultiSz, Bytes(std::string_view("a\0\0b\0\0", 6))));
    std::string text;
    // A string read stops at the first NUL, so "ab\0cd\0" yields ab.
    ASSERT_EQ(key->GetString("embedded", text), RegRead::Ok);
    EXPECT_EQ(text, "ab");
    // Data with no terminator is read to its end, giving abc.
    ASSERT_EQ(key->GetString("unterminated", text), RegRead::Ok);
    EXPECT_EQ(text, "abc");
    // Zero bytes of Sz data read as an empty string, not as an error.
    ASSERT_EQ(key->GetString("empty", text), RegRead::Ok);
    EXPECT_EQ(text, "");
    std::vector<std::string> multi;
    // A list whose last item lacks its NUL still yields that item: a NUL b gives a and b.
    ASSERT_EQ(key->GetMultiString("multiNoEnd", multi), RegRead::Ok);
    EXPECT_EQ(multi, (std::vector<std::string>{"a", "b"}));
    // An empty item ends the list, so the b after the double NUL is dropped and only a remains.
    ASSERT_EQ(key->GetMultiString("multiEarlyEnd", multi), RegRead::Ok);
    EXPECT_EQ(multi, (std::vector<std::string>{"a"}));
}

TEST_F(RegistryTest, ValueNamesAreCaseInsensitiveAndKeepTheirFirstSpelling)
{
    auto key = reg->Create(HKEY_CURRENT_USER, "Software\\Names");
    ASSERT_TRUE(key->SetDword("WindowLeft", 10));
    std::uint32_t value = 0;
    ASSERT_EQ(key->GetDword("windowleft", value), RegRead::Ok);
    EXPECT_EQ(value, 10u);
    // Writing under a differently cased name overwrites the existing value instead of adding one.
    ASSERT_TRUE(key->SetDword("WINDOWLEFT", 20));
    EXPECT_EQ(key->ValueNames(), std::vector<std::string>{"WindowLeft"});
    // Stored value names keep the first spelling, even after overwrites with other spellings.
    EXPECT_EQ(key->QueryValue("wInDoWlEfT")->name, "WindowLeft");
    ASSERT_EQ(key->GetDword("WindowLeft", value), RegRead::Ok);
    EXPECT_EQ(value, 20u);
    EXPECT_TRUE(key->HasValue("WINDOWleft"));
    EXPECT_TRUE(key->DeleteValue("windowLEFT"));
    EXPECT_FALSE(key->HasValue("WindowLeft"));
    SetLastError(0);
    // A second delete of the same value fails with ERROR_FILE_NOT_FOUND.
    EXPECT_FALSE(key->DeleteValue("WindowLeft"));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, DefaultValueHasTheEmptyName)
{
    auto key = reg->Create(HKEY_CLASSES_ROOT, ".lmx");
    // The empty name addresses the key's default value.
    ASSERT_TRUE(key->SetString("", "Lumexa.Document"));
    std::string text;
    ASSERT_EQ(key->GetString("", text), RegRead::Ok);
    EXPECT_EQ(text, "Lumexa.Document");
    // The default value is listed like any other, with an empty string as its name.
    EXPECT_EQ(key->ValueNames(), std::vector<std::string>{""});
}

TEST_F(RegistryTest, OverwriteKeepsThePositionAndSpellingOfTheValue)
{
    auto key = reg->Create(HKEY_CURRENT_USER, "Software\\Order");
    ASSERT_TRUE(key->SetDword("Zeta", 1));
    ASSERT_TRUE(key->SetDword("alpha", 2));
    ASSERT_TRUE(key->SetDword("Mid", 3));
    // Overwriting with a new type through another spelling keeps the value in its first slot and
    // its first spelling, as the checks below show.
    ASSERT_TRUE(key->SetString("ZETA", "now a string"));
    // Value names come back in creation order, not sorted like sub-key names.
    EXPECT_EQ(key->ValueNames(), (std::vector<std::string>{"Zeta", "alpha", "Mid"}));
    EXPECT_EQ(key->QueryValue("zeta")->type, RegType::Sz);

    // Deleting and re-adding a name moves it to the end: after deleting alpha the order is Zeta,
    // Mid; New then Alpha append, giving Zeta, Mid, New, Alpha.
    ASSERT_TRUE(key->DeleteValue("alpha"));
    ASSERT_TRUE(key->SetDword("New", 4));
    ASSERT_TRUE(key->SetDword("Alpha", 5));
    EXPECT_EQ(key->ValueNames(), (std::vector<std::string>{"Zeta", "Mid", "New", "Alpha"}));
    // Values returns the same order as ValueNames, with the new spelling and type of the re-added
    // entry.
    const auto values = key->Values();
    ASSERT_EQ(values.size(), 4u);
    EXPECT_EQ(values[3].name, "Alpha");
    EXPECT_EQ(values[3].type, RegType::Dword);
}

TEST_F(RegistryTest, ReadOnlyHandleRefusesWrites)
{
    ASSERT_TRUE(reg->Create(HKEY_CURRENT_USER, "Software\\RO\\Sub")->SetDword("v", 1));
    auto key = reg->Open(HKEY_CURRENT_USER, "Software\\RO");
    ASSERT_TRUE(key);
    EXPECT_FALSE(key->Writable());
    // The call runs before the lambda, so the last error checked is the one that call set; the
    // lambda then clears it for the next check.
    auto expectDenied = [](bool ok, const char* what) {
        EXPECT_FALSE(ok) << what;
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED) << what;
        SetLastError(0);
    };
    expectDenied(key->SetDword("v", 2), "SetDword");
    expectDenied(key->SetString("s", "x"), "SetString");
    expectDenied(key->SetBinary("b", {}), "SetBinary");
    expectDenied(key->DeleteValue("v"), "DeleteValue");
    // A null result from CreateSubKey is turned into false so the same lambda fits it.
    expectDenied(key->CreateSubKey("New") != nullptr, "CreateSubKey");
    // The refused tree delete must leave Sub in place, and the refused CreateSubKey must not have
    // made New.
    expectDenied(key->DeleteSubKeyTree("Sub"), "DeleteSubKeyTree");
    EXPECT_TRUE(reg->KeyExists(HKEY_CURRENT_USER, "Software\\RO\\Sub"));
    EXPECT_FALSE(reg->KeyExists(HKEY_CURRENT_USER, "Software\\RO\\New"));
    // Reads work, and a sub-key may be opened for writing.
    auto sub = key->OpenSubKey("Sub", true);
    ASSERT_TRUE(sub);
    EXPECT_TRUE(sub->SetDword("v", 3));
}

TEST_F(RegistryTest, NonAdministratorCannotWriteBelowLocalMachine)
{
    // This handle was created writable while the registry still acted as an administrator.
    auto hklm = reg->Create(HKEY_LOCAL_MACHINE, "Software\\Lumexa");
    ASSERT_TRUE(hklm->SetDword("Installed", 1));
    // Turning administrator off affects handles already open, so the check happens at each write
    // rather than when a handle is opened.
    reg->SetAdministrator(false);

    auto expectDenied = [](bool ok, const char* what) {
        EXPECT_FALSE(ok) << what;
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED) << what;
        SetLastError(0);
    };
    expectDenied(hklm->SetDword("Installed", 2), "SetDword");
    expectDenied(hklm->DeleteValue("Installed"), "DeleteValue");
    expectDenied(hklm->CreateSubKey("Sub") != nullptr, "CreateSubKey");
    expectDenied(reg->Create(HKEY_LOCAL_MACHINE, "Software\\Other") != nullptr, "Create");
    // Create on an existing key is refused too, so Create counts as a write even when nothing new
    // would be made.
    expectDenied(reg->Create(HKEY_LOCAL_MACHINE, "Software\\Lumexa") != nullptr, "Create existing");
    expectDenied(reg->DeleteKey(HKEY_LOCAL_MACHINE, "Software\\Lumexa"), "DeleteKey");
    expectDenied(reg->DeleteValue(HKEY_LOCAL_MACHINE, "Software\\Lumexa", "Installed"), "Registry::DeleteValue");
    // Opening for writing succeeds; only the write made through that handle is refused.
    auto writable = reg->Open(HKEY_LOCAL_MACHINE, "Software", true);
    ASSERT_TRUE(writable);
    expectDenied(writable->DeleteSubKeyTree("Lumexa"), "DeleteSubKeyTree");

    // Reading still works, and nothing changed.
    std::uint32_t value = 0;
    // Reads under HKEY_LOCAL_MACHINE keep working, and the refused writes left the old value 1.
    ASSERT_EQ(reg->Open(HKEY_LOCAL_MACHINE, "Software\\Lumexa")->GetDword("Installed", value), RegRead::Ok);
    EXPECT_EQ(value, 1u);
    EXPECT_FALSE(reg->KeyExists(HKEY_LOCAL_MACHINE, "Software\\Other"));

    // The user's own keys stay writable.
    auto hkcu = reg->Create(HKEY_CURRENT_USER, "Software\\Lumexa");
    ASSERT_TRUE(hkcu);
    EXPECT_TRUE(hkcu->SetDword("Mine", 1));
    EXPECT_TRUE(reg->DeleteKey(HKEY_CURRENT_USER, "Software\\Lumexa"));

    reg->SetAdministrator(true);
    // Restoring administrator makes the same old handle writable again.
    EXPECT_TRUE(hklm->SetDword("Installed", 2));
}

TEST_F(RegistryTest, RegistryDeleteValue)
{
    ASSERT_TRUE(reg->Create(HKEY_CURRENT_USER, "Software\\DV")->SetDword("v", 1));
    // Registry::DeleteValue takes root, path and name, and folds case in both path and name.
    EXPECT_TRUE(reg->DeleteValue(HKEY_CURRENT_USER, "software\\dv", "V"));
    SetLastError(0);
    EXPECT_FALSE(reg->DeleteValue(HKEY_CURRENT_USER, "Software\\DV", "v"));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    SetLastError(0);
    // A missing key and a missing value both give ERROR_FILE_NOT_FOUND.
    EXPECT_FALSE(reg->DeleteValue(HKEY_CURRENT_USER, "Software\\Nothing", "v"));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

// ---- Sharing ------------------------------------------------------------------------------

TEST_F(RegistryTest, SecondConnectionSeesEveryWriteAtOnce)
{
    // A second, independent connection to the same database file.
    auto other = OpenOrNull(DbPath());
    ASSERT_TRUE(other);
    auto writer = reg->Create(HKEY_CURRENT_USER, "Software\\Shared");
    auto reader = other->Open(HKEY_CURRENT_USER, "Software\\Shared");
    ASSERT_TRUE(reader);

    std::uint32_t value = 0;
    // The reader's first read misses, and each later read must see the writer's latest value, so
    // reads cannot be served from an earlier snapshot.
    EXPECT_EQ(reader->GetDword("n", value), RegRead::Missing);
    ASSERT_TRUE(writer->SetDword("n", 1));
    ASSERT_EQ(reader->GetDword("n", value), RegRead::Ok);
    EXPECT_EQ(value, 1u);
    ASSERT_TRUE(writer->SetDword("n", 2));
    ASSERT_EQ(reader->GetDword("n", value), RegRead::Ok);
    EXPECT_EQ(value, 2u);

    // Deleting through the other connection invalidates the writer's handle on this connection as
    // well.
    ASSERT_TRUE(other->DeleteKey(HKEY_CURRENT_USER, "Software\\Shared"));
    SetLastError(0);
    EXPECT_FALSE(writer->SetDword("n", 3));
    EXPECT_EQ(GetLastError(), ERROR_KEY_DELETED);
}

TEST_F(RegistryTest, ThreadsShareOneRegistry)
{
    // Four threads each write 100 distinct names, so the key ends with 400 values.
    constexpr int kThreads = 4;
    constexpr int kWrites = 100;
    std::vector<std::thread> threads;
    // One counter slot per thread, so the threads never update a shared counter.
    std::vector<int> failures(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        // All threads use the same Registry object and create the same key path at the same time.
        threads.emplace_back([&, t] {
            auto key = reg->Create(HKEY_CURRENT_USER, "Software\\Threads");
            if (!key) {
                ++failures[static_cast<std::size_t>(t)];
                return;
            }
            for (int i = 0; i < kWrites; ++i) {
                // Names like t2_17 are unique across threads, so no write overwrites another and
                // the final count is exact.
                const std::string name = "t" + std::to_string(t) + "_" + std::to_string(i);
                std::uint32_t back = 0;
                // Each write is read back at once; a failed write, failed read or wrong value
                // counts as a failure.
                if (!key->SetDword(name, static_cast<std::uint32_t>(i)) || key->GetDword(name, back) != RegRead::Ok ||
                    back != static_cast<std::uint32_t>(i))
                    ++failures[static_cast<std::size_t>(t)];
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // Comparing whole vectors shows which thread failed, if any.
    EXPECT_EQ(failures, std::vector<int>(kThreads, 0));
    EXPECT_EQ(reg->Open(HKEY_CURRENT_USER, "Software\\Threads")->ValueNames().size(),
              static_cast<std::size_t>(kThreads * kWrites));
}

// Another process shares the database file. The child opens its own connection after the
// fork (an SQLite connection must never cross a fork), and both sides keep their handles open.
TEST(RegistryProcessTest, WritesOfAnotherProcessAreSeenByTheNextRead)
{
    // Protocol: parent writes FromParent=1 and sends g; child reads 1, writes FromChild=2 and
    // sends w; parent reads 2, writes FromParent=3 and sends g; child reads 3 and exits 0.
    TempDir dir;
    const std::string path = dir / "registry.db";
    int toChild[2];
    int toParent[2];
    // toChild carries parent-to-child signals and toParent the reverse; index 0 is the read end
    // and index 1 the write end.
    ASSERT_EQ(::pipe(toChild), 0);
    ASSERT_EQ(::pipe(toParent), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child reports which step it reached through its exit code: 10 means no go signal, 11 a
    // failed open or first exchange, 12 a failed second exchange, 0 success.
    if (pid == 0) {
        ::close(toChild[1]);
        ::close(toParent[0]);
        char go = 0;
        int status = 10;
        // Blocks until the parent has written FromParent, so the child's first read must see it.
        if (::read(toChild[0], &go, 1) == 1) {
            auto child = OpenOrNull(path);
            // Create rather than Open, so the child gets a writable handle to the key the parent
            // already made.
            auto key = child ? child->Create(HKEY_CURRENT_USER, "Software\\Shared") : nullptr;
            std::uint32_t value = 0;
            status = 11;
            if (key && key->GetDword("FromParent", value) == RegRead::Ok && value == 1 &&
                key->SetDword("FromChild", 2)) {
                status = 12;
                // After signalling, the child waits for the second go and must then see the
                // parent's new value 3 through the handle it already holds.
                if (::write(toParent[1], "w", 1) == 1 && ::read(toChild[0], &go, 1) == 1 &&
                    key->GetDword("FromParent", value) == RegRead::Ok && value == 3)
                    status = 0;
            }
        }
        ::_exit(status);
    }
    ::close(toChild[0]);
    ::close(toParent[1]);

    // The parent opens only after the fork, so no connection is shared between the processes.
    auto reg = OpenOrNull(path);
    ASSERT_TRUE(reg);
    auto key = reg->Create(HKEY_CURRENT_USER, "Software\\Shared");
    ASSERT_TRUE(key->SetDword("FromParent", 1));
    ASSERT_EQ(::write(toChild[1], "g", 1), 1);
    char done = 0;
    // Returns once the child has written FromChild, so the next read must see it.
    ASSERT_EQ(::read(toParent[0], &done, 1), 1);
    std::uint32_t value = 0;
    EXPECT_EQ(key->GetDword("FromChild", value), RegRead::Ok);
    EXPECT_EQ(value, 2u);
    ASSERT_TRUE(key->SetDword("FromParent", 3));
    // The child's handle is still open, so it must pick up this later write on its next read.
    ASSERT_EQ(::write(toChild[1], "g", 1), 1);
    int status = -1;
    // The exit code carries the child's step number, so a non-zero value points at the step that
    // failed.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ::close(toChild[1]);
    ::close(toParent[0]);
}

TEST(RegistryProcessTest, TwoProcessesWritingAtOnceBothSucceed)
{
    TempDir dir;
    const std::string path = dir / "registry.db";
    {
        // Create the database before the fork, then close it: no connection crosses the fork.
        auto reg = OpenOrNull(path);
        ASSERT_TRUE(reg);
        ASSERT_TRUE(reg->Create(HKEY_CURRENT_USER, "Software\\Busy"));
    }
    constexpr int kWrites = 150;
    // Each process opens its own connection, and each write is a separate Create and SetDword, so
    // the two processes keep contending for the file.
    auto writeMany = [&](const char* prefix) {
        auto reg = OpenOrNull(path);
        if (!reg)
            return false;
        for (int i = 0; i < kWrites; ++i) {
            auto key = reg->Create(HKEY_CURRENT_USER, "Software\\Busy\\" + std::string(prefix));
            if (!key || !key->SetDword("v" + std::to_string(i), static_cast<std::uint32_t>(i)))
                return false;
        }
        return true;
    };
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // _exit skips atexit handlers and static destructors, so the child does not run gtest's
    // shutdown twice.
    if (pid == 0)
        ::_exit(writeMany("child") ? 0 : 1);
    // Every one of the 150 writes in each process must succeed, so contention between the two
    // connections must not surface as a failed write.
    EXPECT_TRUE(writeMany("parent"));
    int status = -1;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    // A fresh connection counts the values, so both processes' writes must have reached the file.
    auto reg = OpenOrNull(path);
    ASSERT_TRUE(reg);
    EXPECT_EQ(reg->Open(HKEY_CURRENT_USER, "Software\\Busy\\child")->ValueNames().size(), std::size_t{kWrites});
    EXPECT_EQ(reg->Open(HKEY_CURRENT_USER, "Software\\Busy\\parent")->ValueNames().size(), std::size_t{kWrites});
}

// ---- Root names ---------------------------------------------------------------------------

TEST(RegistryNamesTest, RootFromName)
{
    // Full names and abbreviations are matched without regard to case.
    const std::pair<const char*, HKEY> known[] = {
        {"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
        {"HKCR", HKEY_CLASSES_ROOT},
        {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
        {"hkcu", HKEY_CURRENT_USER},
        {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
        {"HkLm", HKEY_LOCAL_MACHINE},
        {"hkey_users", HKEY_USERS},
        {"HKU", HKEY_USERS},
        {"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG},
        {"HKCC", HKEY_CURRENT_CONFIG},
        {"HKEY_PERFORMANCE_DATA", HKEY_PERFORMANCE_DATA},
        {"hkey_dyn_data", HKEY_DYN_DATA},
    };
    for (const auto& [name, root] : known)
        EXPECT_EQ(Registry::RootFromName(name), std::optional<HKEY>(root)) << name;
    // Matching is exact: trailing spaces or backslashes, partial names, unknown abbreviations and
    // the empty string all fail, and HKPD is not accepted even though HKEY_PERFORMANCE_DATA is.
    for (const char* unknown : {"", "HKEY", "HKLM ", "HKEY_LOCAL_MACHINE\\", "HKPD", "HKEY_CURRENT_USERS"})
        EXPECT_FALSE(Registry::RootFromName(unknown)) << unknown;

    // RootName always returns the full name, and the empty string for a value that is no root.
    EXPECT_EQ(Registry::RootName(HKEY_CURRENT_USER), "HKEY_CURRENT_USER");
    EXPECT_EQ(Registry::RootName(HKEY_DYN_DATA), "HKEY_DYN_DATA");
    EXPECT_EQ(Registry::RootName(0), "");
}

TEST(RegistryNamesTest, SplitKeyName)
{
    // The first segment names the root and the rest, without its separator, is the path below it.
    auto split = Registry::SplitKeyName("HKLM\\Software\\X");
    ASSERT_TRUE(split);
    EXPECT_EQ(split->first, HKEY_LOCAL_MACHINE);
    EXPECT_EQ(split->second, "Software\\X");

    // A root name alone yields the root with an empty path.
    split = Registry::SplitKeyName("HKCU");
    ASSERT_TRUE(split);
    EXPECT_EQ(split->first, HKEY_CURRENT_USER);
    EXPECT_EQ(split->second, "");

    // The root name folds case here too, while the path part is passed through as written.
    split = Registry::SplitKeyName("hkey_classes_root\\.txt");
    ASSERT_TRUE(split);
    EXPECT_EQ(split->first, HKEY_CLASSES_ROOT);
    EXPECT_EQ(split->second, ".txt");

    // An unknown root, an empty string or a leading backslash yields no result instead of a
    // default root.
    EXPECT_FALSE(Registry::SplitKeyName("HKXX\\Software"));
    EXPECT_FALSE(Registry::SplitKeyName(""));
    EXPECT_FALSE(Registry::SplitKeyName("\\HKLM\\Software"));
}

} // namespace
} // namespace lumexa::platform
