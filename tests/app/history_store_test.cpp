/*
 * Tests the history store: the exact text written for records, the two record forms it reads, the
 * fault messages that name where parsing stopped, and that a rejected file loads as empty without
 * being touched. It also covers the saving path: folder and file modes, the size limit, expiry
 * rewrites, the cap of fifty records, numbered set-aside copies of bad files, and recording from
 * two threads at once. HistoryFixture ties a fake platform and fake clock to an AppState and
 * AppHandle, so record_sent_report and remove_history write under the temporary folder. Its load()
 * reads that same path directly, using the same fake clock.
 */
#include "app/history/history_store.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "app/app_handle.hpp"
#include "app/history/history_actions.hpp"
#include "app/history/history_file.hpp"
#include "app/history/history_items.hpp"
#include "app/history/history_refusal_texts.hpp"
#include "app/state/app_state.hpp"
#include "base/record_writer.hpp"
#include "base/text.hpp"
#include "platform/fake/fake_platform.hpp"
#include "support/temp_dir.hpp"

namespace za = zorvan::app;
namespace zt = zorvan::testing;
namespace fs = std::filesystem;

namespace {

using zt::read_file;

// Creates the parent folders first, so a test can place a file before the store has ever made its
// folder. The stream truncates whatever the file held before.
void write_file(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

// Keeps only the permission bits (mask 0777), so results compare directly with the 0700 and 0600
// modes the store is expected to set.
unsigned mode_of(const fs::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_mode & 0777;
}

// Builds a record with every required field and a claim code and url set, leaving the other
// optional fields unset. Two calls with the same id and sent_at give equal entries, which the
// equality checks after load rely on.
za::Entry entry(std::string id, std::uint64_t sent_at = 1714550000000) {
    za::Entry e;
    e.session_id = std::move(id);
    e.server = "https://api.zorvan.test";
    e.upload_token = "tok";
    e.sent_at = sent_at;
    e.claim_code = "ABCD";
    e.claim_url = "https://z.test/c/ABCD";
    e.claim_expires_at = "2030-01-01T00:00:00Z";
    return e;
}

// Members initialize in declaration order: platform comes from fake, state takes fake.clock, and
// app takes both. Moving any of these above what it uses would read a member before it exists.
class HistoryFixture : public ::testing::Test {
protected:
    zt::TempDir dir;
    zorvan::win::fake::FakePlatform fake;
    zorvan::win::Platform platform = fake.platform();
    std::shared_ptr<za::AppState> state = std::make_shared<za::AppState>(fake.clock);
    za::AppHandle app{platform, state};
    // The location tests expect: the local app data folder, then the application folder, then
    // history.json. PathFollowsTheDataFolder checks that history_path derives this same value.
    fs::path path = dir.path() / "app.zorvan.desktop" / "history.json";

    // Points the fake local app data folder at the temporary directory, so every history_path call
    // in a test resolves inside it. Without this the path is unset and records are dropped, as
    // PathFollowsTheDataFolder shows.
    void SetUp() override { fake.folders.local_app_data_path = zorvan::base::to_utf16(dir.path().string()); }
    // Reads the file directly rather than through the app handle, so expiry is judged against
    // whatever time the test last set on the fake clock.
    std::vector<za::Entry> load() { return za::load_history(path, fake.clock); }
    // Returns a copy of the shared log, taken while holding its lock.
    std::string log() { return *state->log.lock(); }
};

TEST(HistoryFile, ExactBytesOfASavedFile) {
    za::Entry full = entry("s-1", 1714557600123);
    full.manufacturer = "LENOVO";
    full.model = "ThinkPad \"T14\"\\\n\x01";
    full.grade_letter = "A";
    full.grade_score = 81.0;
    full.certificate_url = "https://z.test/v/کد";
    full.public_id = "P1";
    full.expired = true;
    // This entry shows a sent_at of zero written as 0, and a cleared claim code and url written as
    // null.
    za::Entry bare = entry("s-2", 0);
    bare.claim_code.reset();
    bare.claim_url.reset();
    bare.grade_score = 72.25;

    const std::string expected =
        "[\n"
        "  {\n"
        "    \"sessionId\": \"s-1\",\n"
        "    \"server\": \"https://api.zorvan.test\",\n"
        "    \"uploadToken\": \"tok\",\n"
        "    \"sentAt\": 1714557600123,\n"
        "    \"manufacturer\": \"LENOVO\",\n"
        "    \"model\": \"ThinkPad \\\"T14\\\"\\\\\\n\\u0001\",\n"
        "    \"gradeLetter\": \"A\",\n"
        "    \"gradeScore\": 81.0,\n"
        "    \"claimCode\": \"ABCD\",\n"
        "    \"claimUrl\": \"https://z.test/c/ABCD\",\n"
        "    \"claimExpiresAt\": \"2030-01-01T00:00:00Z\",\n"
        "    \"certificateUrl\": \"https://z.test/v/کد\",\n"
        "    \"publicId\": \"P1\",\n"
        "    \"expired\": true\n"
        "  },\n"
        "  {\n"
        "    \"sessionId\": \"s-2\",\n"
        "    \"server\": \"https://api.zorvan.test\",\n"
        "    \"uploadToken\": \"tok\",\n"
        "    \"sentAt\": 0,\n"
        "    \"manufacturer\": null,\n"
        "    \"model\": null,\n"
        "    \"gradeLetter\": null,\n"
        "    \"gradeScore\": 72.25,\n"
        "    \"claimCode\": null,\n"
        "    \"claimUrl\": null,\n"
        "    \"claimExpiresAt\": \"2030-01-01T00:00:00Z\",\n"
        "    \"certificateUrl\": null,\n"
        "    \"publicId\": null,\n"
        "    \"expired\": false\n"
        "  }\n"
        "]";
    EXPECT_EQ(za::write_history_text({full, bare}), expected);
    // An empty list is written as "[]", with no newline or indentation.
    EXPECT_EQ(za::write_history_text({}), "[]");

    auto back = za::read_history_text(expected);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(back.value(), (std::vector<za::Entry>{full, bare}));
}

// A record may be an object, with keys in any order and unknown keys such as "extra" ignored. It
// may also be a positional array of 13 or 14 values, where the fourteenth is expired and an absent
// one reads as false.
TEST(HistoryFile, ReadsObjectAndArrayRecordForms) {
    const std::string text = R"([
      {"uploadToken":"t","sessionId":"a","server":"https://s","sentAt":5,"claimExpiresAt":"x","extra":{"k":[1]}},
      ["b","https://s","t",6,"M","N","B",65,"C","U","2030-01-01T00:00:00Z",null,null],
      ["c","https://s","t",7,null,null,null,null,null,null,"x",null,null,true]
    ])";
    auto read = za::read_history_text(text);
    ASSERT_TRUE(read.ok()) << read.error();
    const auto& list = read.value();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].session_id, "a");
    EXPECT_EQ(list[0].sent_at, 5u);
    EXPECT_FALSE(list[0].expired);  // absent reads as false
    EXPECT_FALSE(list[0].manufacturer);
    EXPECT_EQ(list[1].manufacturer, "M");
    EXPECT_EQ(list[1].grade_score, 65.0);
    EXPECT_EQ(list[1].claim_url, "U");
    EXPECT_FALSE(list[1].expired);
    EXPECT_TRUE(list[2].expired);
}

// Each entry is a whole file the reader must reject: trailing text, two arrays, leading bytes
// before the array, a non-record element, and a missing or mistyped field. The others are a
// fractional, negative or too-large sentAt, a duplicate key, a record array of the wrong length,
// and input cut off mid-array.
const char* const kInvalidFiles[] = {
    "",
    "null",
    "{}",
    "[] x",
    "[][]",
    "\xEF\xBB\xBF[]",
    "[1]",
    R"([{"sessionId":"a","server":"s","sentAt":5,"claimExpiresAt":"x"}])",                      // no uploadToken
    R"([{"sessionId":"a","server":"s","uploadToken":"t","sentAt":1.5,"claimExpiresAt":"x"}])",  // fraction
    R"([{"sessionId":"a","server":"s","uploadToken":"t","sentAt":-1,"claimExpiresAt":"x"}])",   // negative
    R"([{"sessionId":"a","server":"s","uploadToken":"t","sentAt":18446744073709551616,"claimExpiresAt":"x"}])",
    R"([{"sessionId":"a","sessionId":"b","server":"s","uploadToken":"t","sentAt":1,"claimExpiresAt":"x"}])",
    R"([{"sessionId":"a","server":"s","uploadToken":"t","sentAt":1,"claimExpiresAt":"x","expired":null}])",
    R"([{"sessionId":1,"server":"s","uploadToken":"t","sentAt":1,"claimExpiresAt":"x"}])",
    R"([{"sessionId":"a","server":"s","uploadToken":null,"sentAt":1,"claimExpiresAt":"x"}])",
    R"([{"sessionId":"a","server":"s","uploadToken":"t","sentAt":1,"claimExpiresAt":"x","gradeScore":"81"}])",
    R"([{"sessionId":"a","server":"s","uploadToken":"t","sentAt":1,"claimExpiresAt":"x","model":5}])",
    R"([["b","s","t",6,null,null,null,null,null,null,"x",null]])",               // 12 values
    R"([["b","s","t",6,null,null,null,null,null,null,"x",null,null,false,1]])",  // 15 values
    R"([["b","s","t",6,null,null,null,null,null,null,"x",null,null,null]])",     // expired null
    R"([{"sessionId":"a","server":"s","uploadToken":"t","sentAt":1,"claimExpiresAt":"x"},)",
};

// Each message names the fault and then the line and column where reading stopped, with column 0
// for an empty file. For "[1]" the column is 2, the digit itself. In the missing-uploadToken case,
// counting characters puts column 63 on the record's closing brace.
TEST(HistoryFile, FaultsAreNamedWithWhereReadingStopped) {
    struct Case {
        const char* bytes;
        const char* fault;
    };
    const Case cases[] = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {"{}", "expected an array, found map"},
        {"[1]", "expected a record, found number 1 at line 1 column 2"},
        {R"([{"sessionId":"a","server":"s","sentAt":5,"claimExpiresAt":"x"}])",
         "missing field `uploadToken` at line 1 column 63"},
        {R"([{"sessionId":"a","server":"s","uploadToken":"t","sentAt":1.5,"claimExpiresAt":"x"}])",
         "`sentAt`: expected an unsigned 64-bit integer, found number 1.5 at line 1 column 83"},
        {R"([{"sessionId":"a","sessionId":"b","server":"s","uploadToken":"t","sentAt":1,"claimExpiresAt":"x"}])",
         "duplicate field `sessionId` at line 1 column 97"},
        {R"([{"sessionId":1,"server":"s","uploadToken":"t","sentAt":1,"claimExpiresAt":"x"}])",
         "`sessionId`: expected a string, found number 1 at line 1 column 79"},
        {R"([{"sessionId":"a","server":"s","uploadToken":null,"sentAt":1,"claimExpiresAt":"x"}])",
         "`uploadToken`: expected a string, found null at line 1 column 82"},
        {R"([{"sessionId":"a","server":"s","uploadToken":"t","sentAt":1,"claimExpiresAt":"x","expired":null}])",
         "`expired`: expected a boolean, found null at line 1 column 96"},
        {R"([{"sessionId":"a","server":"s","uploadToken":"t","sentAt":1,"claimExpiresAt":"x","gradeScore":"81"}])",
         "`gradeScore`: expected a number or null, found string at line 1 column 99"},
        {R"([{"sessionId":"a","server":"s","uploadToken":"t","sentAt":1,"claimExpiresAt":"x","model":5}])",
         "`model`: expected a string or null, found number 5 at line 1 column 91"},
        {R"([["b","s","t",6,null,null,null,null,null,null,"x",null]])",
         "record array with 12 elements, expected 14 at line 1 column 55"},
        {R"([["b","s","t",6,null,null,null,null,null,null,"x",null,null,false,1]])",
         "record array with too many elements at line 1 column 68"},
        {R"([["b","s","t","6",null,null,null,null,null,null,"x",null,null]])",
         "`sentAt`: expected an unsigned 64-bit integer, found string at line 1 column 62"},
    };
    for (const Case& c : cases) {
        const auto read = za::read_history_text(c.bytes);
        // A success prints "ok", so any text that parses when it should not fails the check with a
        // readable mismatch instead of calling error() on a success.
        EXPECT_EQ(read.ok() ? "ok" : read.error(), c.fault) << c.bytes;
    }
}

class InvalidHistory : public HistoryFixture, public ::testing::WithParamInterface<const char*> {};

// Loading a rejected file only reads it. It returns empty, keeps the bytes, makes no .tmp or
// .invalid file and logs nothing. Moving the file aside happens only on a save, as
// InvalidFilesAreKeptAsideAndNoCopyIsEverDeleted shows.
TEST_P(InvalidHistory, ReadsAsEmptyAndLeavesTheFileAlone) {
    const std::string bytes = GetParam();
    write_file(path, bytes);
    EXPECT_TRUE(load().empty());
    EXPECT_EQ(read_file(path), bytes);
    EXPECT_FALSE(fs::exists(path.string() + ".tmp"));
    EXPECT_FALSE(fs::exists(path.string() + ".invalid"));
    EXPECT_EQ(log(), "");
}

INSTANTIATE_TEST_SUITE_P(Files, InvalidHistory, ::testing::ValuesIn(kInvalidFiles));

// With no local app data folder, history_path is nullopt. record_sent_report still returns success
// but writes nothing and creates no application folder.
TEST_F(HistoryFixture, PathFollowsTheDataFolder) {
    EXPECT_EQ(za::history_path(app), path);
    fake.folders.local_app_data_path.reset();
    EXPECT_EQ(za::history_path(app), std::nullopt);
    EXPECT_TRUE(za::record_sent_report(app, entry("x")).ok());  // dropped, succeeds
    EXPECT_FALSE(fs::exists(dir.path() / "app.zorvan.desktop"));
}

// A missing file loads as empty without creating the folder. An array holding only whitespace, CR
// LF included, also loads as empty, and its bytes stay exactly as written.
TEST_F(HistoryFixture, MissingFileAndBlankArrayAreEmptyWithoutWriting) {
    EXPECT_TRUE(load().empty());
    EXPECT_FALSE(fs::exists(path.parent_path()));
    write_file(path, " \n\t[ ] \r\n");
    EXPECT_TRUE(load().empty());
    EXPECT_EQ(read_file(path), " \n\t[ ] \r\n");
}

TEST_F(HistoryFixture, ExpiryOnLoadRewritesOnlyWhenSomethingChanged) {
    // The unknown key shows whether the file was written again.
    const std::string record =
        R"({"sessionId":"a","server":"s","uploadToken":"t","sentAt":1,"claimCode":"C","claimUrl":"U",)"
        R"("claimExpiresAt":"2024-05-01T10:00:00Z","unknown":1})";
    write_file(path, "[" + record + "]");
    // The first load runs one millisecond before the claim's expiry instant: the code survives and
    // the file is untouched. The second load at the instant clears code and url and rewrites the
    // file in the pretty form, which writes only known fields and so drops "unknown".
    fake.clock.set_unix_time_ms(1714557600000 - 1);
    auto before = load();
    ASSERT_EQ(before.size(), 1u);
    EXPECT_EQ(before[0].claim_code, "C");
    EXPECT_EQ(read_file(path), "[" + record + "]");

    fake.clock.set_unix_time_ms(1714557600000);  // the instant itself counts as expired
    auto after = load();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_FALSE(after[0].claim_code);
    EXPECT_FALSE(after[0].claim_url);
    const std::string rewritten = read_file(path);
    EXPECT_EQ(rewritten.find("unknown"), std::string::npos);
    EXPECT_NE(rewritten.find("\"claimCode\": null"), std::string::npos);

    EXPECT_EQ(load(), after);  // nothing left to clear: no rewrite
    EXPECT_EQ(read_file(path), rewritten);
}

// Saving creates each missing folder along the path with mode 0700 and the file with mode 0600.
// The temporary file is renamed into place, so no history.json.tmp remains.
TEST_F(HistoryFixture, SaveCreatesPrivateFolderAndFileAndLeavesNoTemporary) {
    auto nested = dir.path() / "new" / "deeper" / "history.json";
    ASSERT_TRUE(za::save_history(nested, {entry("a")}, {}).ok());
    EXPECT_EQ(mode_of(nested.parent_path()), 0700u);
    EXPECT_EQ(mode_of(nested.parent_path().parent_path()), 0700u);
    EXPECT_EQ(mode_of(nested), 0600u);
    EXPECT_FALSE(fs::exists(nested.parent_path() / "history.json.tmp"));
    EXPECT_EQ(za::load_history(nested, fake.clock), std::vector<za::Entry>{entry("a")});
}

// "blocker" is a plain file, so making a folder beneath it fails at the first step. The error
// names the blocking path component and carries the system's text with its error number.
TEST_F(HistoryFixture, SaveReportsTheFirstFailedStep) {
    write_file(dir.path() / "blocker", "a file, not a folder");
    auto result = za::save_history(dir.path() / "blocker" / "history.json", {}, {});
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().describe(), "blocker could not be opened: File exists (os error 17)");
}

// A data folder the system refuses this user is named with its full path, never said by the
// system's words alone (the page would take their first word for the file's name). The tests run
// as root, whom no folder is refused: the text is built from the refusal itself.
TEST(HistoryRefusalTexts, AFolderRefusedIsNamedWithItsPath) {
    // The path here is only text and no folder is created; folder_failure builds its message from
    // the errno passed in.
    const std::filesystem::path folder = "/home/someone/.local/share/app.zorvan.desktop";
    // EACCES and EPERM both count as refusals, and the message gains the folder's full path.
    // is_refusal_text recognizes that message even inside an IoError with code 0, so detection
    // goes by the text alone.
    for (const int error : {EACCES, EPERM}) {
        const std::string said = za::folder_failure(folder, za::IoError::from_errno(error)).describe();
        EXPECT_EQ(said, "app.zorvan.desktop could not be opened: " + za::IoError::from_errno(error).describe() +
                            "; the folder is at " + folder.string());
        EXPECT_TRUE(za::is_refusal_text(za::IoError{0, said}));
    }
    // Any other error, such as EIO, keeps the short form without the path and is not treated as a
    // refusal text.
    EXPECT_EQ(za::folder_failure(folder, za::IoError::from_errno(EIO)).describe(),
              "app.zorvan.desktop could not be opened: Input/output error (os error 5)");
    EXPECT_FALSE(za::is_refusal_text(za::folder_failure(folder, za::IoError::from_errno(EIO))));
}

TEST_F(HistoryFixture, NonFiniteScoreIsWrittenAsNullAndReadsBackAsNone) {
    auto e = entry("a");
    // NaN has no JSON number form, so it is written as null and reads back as no score at all.
    e.grade_score = std::nan("");
    ASSERT_TRUE(za::save_history(path, {e}, {}).ok());
    EXPECT_NE(read_file(path).find("\"gradeScore\": null"), std::string::npos);
    auto back = load();
    ASSERT_EQ(back.size(), 1u);
    EXPECT_FALSE(back[0].grade_score);
}

// Fifty saved entries fill the list. Recording "new" puts it first and drops old-49, keeping
// fifty, so old-48 becomes last.
TEST_F(HistoryFixture, RecordingPutsNewFirstAndKeepsFifty) {
    std::vector<za::Entry> fifty;
    for (int i = 0; i < 50; ++i) fifty.push_back(entry("old-" + std::to_string(i)));
    ASSERT_TRUE(za::save_history(path, fifty, {}).ok());

    ASSERT_TRUE(za::record_sent_report(app, entry("new")).ok());
    auto list = load();
    ASSERT_EQ(list.size(), 50u);
    EXPECT_EQ(list.front().session_id, "new");
    EXPECT_EQ(list[1].session_id, "old-0");
    EXPECT_EQ(list.back().session_id, "old-48");

    // A newer report of a session already listed replaces it; nothing else goes.
    auto again = entry("old-10", 99);
    // Recording old-10 again with a different sent_at moves it to the front and removes its
    // earlier place. The count stays at fifty, old-48 stays last, and old-10 appears exactly once.
    ASSERT_TRUE(za::record_sent_report(app, again).ok());
    list = load();
    ASSERT_EQ(list.size(), 50u);
    EXPECT_EQ(list.front(), again);
    EXPECT_EQ(list[1].session_id, "new");
    EXPECT_EQ(list.back().session_id, "old-48");
    EXPECT_EQ(std::count_if(list.begin(), list.end(), [](auto& e) { return e.session_id == "old-10"; }), 1);
}

// A record kept not confirmed takes no place among the 50 while its claim holds: it pushes no
// record out, and a report recorded after it pushes out only what it would have without it. Once
// its claim has run out (nothing can publish it then) it counts as any other.
TEST_F(HistoryFixture, ANotConfirmedRecordTakesNoPlaceWhileItsClaimHolds) {
    // ids reads through load with the fake clock. old_up_to(k) lists old-0 to old-k, and then
    // joins two lists so each expected order reads front to back.
    std::vector<za::Entry> fifty;
    for (int i = 0; i < 50; ++i) fifty.push_back(entry("old-" + std::to_string(i)));
    ASSERT_TRUE(za::save_history(path, fifty, {}).ok());
    const auto unconfirmed = [](std::string id, std::string claim_expires_at) {
        za::Entry e = entry(std::move(id));
        e.unconfirmed = true;
        e.claim_expires_at = std::move(claim_expires_at);
        return e;
    };
    const auto ids = [&] {
        std::vector<std::string> out;
        for (const za::Entry& e : load()) out.push_back(e.session_id);
        return out;
    };
    const auto old_up_to = [](int last) {
        std::vector<std::string> out;
        for (int i = 0; i <= last; ++i) out.push_back("old-" + std::to_string(i));
        return out;
    };
    const auto then = [](std::vector<std::string> first, const std::vector<std::string>& rest) {
        first.insert(first.end(), rest.begin(), rest.end());
        return first;
    };

    ASSERT_TRUE(za::record_sent_report(app, unconfirmed("asking", "2030-01-01T00:00:00Z")).ok());
    // All fifty old records survive next to "asking", so the list holds 51 while its claim lies
    // far ahead.
    EXPECT_EQ(ids(), then({"asking"}, old_up_to(49)));
    // Its claim runs out the moment it is recorded (the clock stands at 2024-05-01T10:00:00Z): it
    // counts from the next load on, which clears its code.
    ASSERT_TRUE(za::record_sent_report(app, unconfirmed("lapsed", "2024-05-01T10:00:00Z")).ok());
    EXPECT_EQ(ids(), then({"lapsed", "asking"}, old_up_to(49)));
    ASSERT_TRUE(za::record_sent_report(app, entry("new")).ok());
    // Fifty records now count: "new", "lapsed", and old-0 to old-47, forty-eight in all. "asking"
    // takes no place, so only old-48 and old-49 go.
    EXPECT_EQ(ids(), then({"new", "lapsed", "asking"}, old_up_to(47)));
}

// The unreadable file is renamed aside as history.json.invalid.1 before the new list is written,
// so the saved list holds only "new" and the log names the copy.
TEST_F(HistoryFixture, InvalidFilesAreKeptAsideAndNoCopyIsEverDeleted) {
    write_file(path, "[{\"sessionId\": broken");
    ASSERT_TRUE(za::record_sent_report(app, entry("new")).ok());
    EXPECT_EQ(load(), std::vector<za::Entry>{entry("new")});
    EXPECT_EQ(read_file(path.string() + ".invalid.1"), "[{\"sessionId\": broken");
    EXPECT_NE(log().find("] history file is not valid; kept it as history.json.invalid.1\n"), std::string::npos);

    // A later invalid file gets a name of its own: the first copy stays.
    write_file(path, "null");
    // .invalid.1 already exists, so this file goes to .invalid.2; numbering takes the next free
    // name rather than overwriting.
    ASSERT_TRUE(za::record_sent_report(app, entry("newer")).ok());
    EXPECT_EQ(read_file(path.string() + ".invalid.1"), "[{\"sessionId\": broken");
    EXPECT_EQ(read_file(path.string() + ".invalid.2"), "null");
    EXPECT_EQ(load(), std::vector<za::Entry>{entry("newer")});

    // However many pile up, each keeps what it held: a copy may hold the only claim code of a report.
    for (int i = 3; i <= 8; ++i) {
        write_file(path, "bad " + std::to_string(i));
        ASSERT_TRUE(za::record_sent_report(app, entry("n" + std::to_string(i))).ok());
    }
    std::vector<std::string> kept;
    for (const auto& e : fs::directory_iterator(path.parent_path())) {
        const std::string name = e.path().filename().string();
        if (name.starts_with("history.json.invalid")) kept.push_back(name);
    }
    // Two earlier copies plus six from the loop make eight, none removed or overwritten, and the
    // log never says anything was deleted.
    EXPECT_EQ(kept.size(), 8u);
    EXPECT_EQ(read_file(path.string() + ".invalid.1"), "[{\"sessionId\": broken");
    for (int i = 3; i <= 8; ++i)
        EXPECT_EQ(read_file(path.string() + ".invalid." + std::to_string(i)), "bad " + std::to_string(i));
    EXPECT_EQ(log().find("deleted"), std::string::npos);
}

// The link's target holds a valid "[]", yet load reads it as empty without following the link. The
// save renames the link itself aside, so the target keeps its bytes and the new history.json is a
// regular file.
TEST_F(HistoryFixture, ALinkInTheFilesPlaceIsKeptAsideNeverFollowed) {
    fs::create_directories(path.parent_path());
    write_file(dir.path() / "elsewhere.json", "[]");
    fs::create_symlink(dir.path() / "elsewhere.json", path);
    EXPECT_TRUE(load().empty());
    ASSERT_TRUE(za::record_sent_report(app, entry("new")).ok());
    EXPECT_EQ(load(), std::vector<za::Entry>{entry("new")});
    EXPECT_FALSE(fs::is_symlink(path));
    EXPECT_TRUE(fs::is_symlink(path.string() + ".invalid.1"));
    EXPECT_EQ(read_file(dir.path() / "elsewhere.json"), "[]");
    EXPECT_NE(log().find("] history file is a link; kept it as history.json.invalid.1\n"), std::string::npos);
}

TEST_F(HistoryFixture, AFileLargerThanAnyHistoryIsNotReadAndIsKeptAside) {
    // Valid JSON, but far more than 50 records could ever make.
    std::string big = "[";
    // Adding the two brackets to kHistoryFileLimit spaces puts the file two bytes over the limit.
    // The loader refuses it by size, and the save moves it aside whole, as the matching file size
    // shows.
    big.append(za::kHistoryFileLimit, ' ');
    big += "]";
    write_file(path, big);
    EXPECT_TRUE(load().empty());
    ASSERT_TRUE(za::record_sent_report(app, entry("new")).ok());
    EXPECT_EQ(load(), std::vector<za::Entry>{entry("new")});
    EXPECT_EQ(fs::file_size(path.string() + ".invalid.1"), big.size());
    EXPECT_NE(log().find("] history file is too large; kept it as history.json.invalid.1\n"), std::string::npos);
}

// The names in the data folder besides history.json: no temporary, no copy set aside.
std::vector<std::string> other_files(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (name != "history.json" && name != "history.json.lock") names.push_back(name);
    }
    return names;
}

// A change that would make the file larger than its reader takes is refused with a clear
// error, and history.json stays as it was: before, the file was written, read as empty from
// then on, and set aside (with every earlier record) by the next save.
TEST_F(HistoryFixture, ASaveTheLoadWouldRefuseIsRefusedAndTheFileStays) {
    ASSERT_TRUE(za::save_history(path, {entry("b"), entry("a")}, {}).ok());
    const std::string before = read_file(path);

    za::Entry huge = entry("c");
    // The long url pushes the text past the limit. The save measures the full text before touching
    // the disk and refuses, stating the exact byte count in its message.
    huge.claim_url = "https://z.test/c/" + std::string(5'000'000, 'x');
    const auto saved = za::save_history(path, {huge, entry("b"), entry("a")}, {});
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error().describe(),
              "the history would take " +
                  std::to_string(za::write_history_text({huge, entry("b"), entry("a")}).size()) +
                  " bytes, more than the 4194304 it may hold; nothing was changed");
    // kind_text equals describe, so the logged line carries the whole sentence.
    EXPECT_EQ(saved.error().kind_text(), saved.error().describe());  // what the upload step logs

    // Recording meets the same refusal: the file bytes stay the same, no temporary is left, and
    // both earlier records still load.
    const auto recorded = za::record_sent_report(app, huge);
    ASSERT_FALSE(recorded.ok());
    EXPECT_EQ(read_file(path), before);
    EXPECT_EQ(other_files(path.parent_path()), std::vector<std::string>{});
    EXPECT_EQ(load(), (std::vector<za::Entry>{entry("b"), entry("a")}));

    // A file just at the reader's limit is still written and read.
    za::Entry edge = entry("d");
    edge.claim_url = "";
    const std::size_t rest = za::kHistoryFileLimit - za::write_history_text({edge}).size();
    edge.claim_url = std::string(rest, 'y');
    ASSERT_EQ(za::write_history_text({edge}).size(), za::kHistoryFileLimit);
    ASSERT_TRUE(za::save_history(path, {edge}, {}).ok());
    EXPECT_EQ(load(), std::vector<za::Entry>{edge});
}

// 10,000 records written compactly fit the reader's limit; removing one rewrites the rest in
// the pretty form, which does not. The removal is refused and the records stay listed.
TEST_F(HistoryFixture, RemovingFromAHugeCompactFileIsRefusedNotLost) {
    // Each record gets a 30-character model. The two asserts below confirm the premise: the
    // compact form of all 10,000 fits the limit, while the pretty form of 9,999 does not.
    std::vector<za::Entry> many;
    for (int i = 0; i < 10'000; ++i) {
        many.push_back(entry("s-" + std::to_string(i)));
        many.back().model = std::string(30, 'm');
    }
    const std::string compact = zorvan::base::json_text(many);
    ASSERT_LE(compact.size(), za::kHistoryFileLimit);
    ASSERT_GT(za::write_history_text(std::vector<za::Entry>(many.begin() + 1, many.end())).size(),
              za::kHistoryFileLimit);
    write_file(path, compact);
    ASSERT_EQ(load().size(), 10'000u);

    // The removal would rewrite the file in the pretty form, so it is refused. Here the error is a
    // plain string containing "nothing was changed", and the bytes, folder and all 10,000 records
    // stay.
    const auto removed = za::remove_history(app, "s-0");
    ASSERT_FALSE(removed.ok());
    EXPECT_NE(removed.error().find("nothing was changed"), std::string::npos) << removed.error();
    EXPECT_EQ(read_file(path), compact);
    EXPECT_EQ(other_files(path.parent_path()), std::vector<std::string>{});
    EXPECT_EQ(load().size(), 10'000u);
}

// Two threads each record 20 distinct ids. Forty is under the fifty cap, so each id appearing
// exactly once shows that neither save lost a record the other had written. ASSERT inside the
// lambda ends only that thread's loop.
TEST_F(HistoryFixture, ConcurrentRecordsLoseNothing) {
    constexpr int kEach = 20;
    auto record = [&](const char* prefix) {
        for (int i = 0; i < kEach; ++i)
            ASSERT_TRUE(za::record_sent_report(app, entry(prefix + std::to_string(i))).ok());
    };
    std::thread a(record, "a-"), b(record, "b-");
    a.join();
    b.join();
    auto list = load();
    EXPECT_EQ(list.size(), 2u * kEach);
    for (const char* prefix : {"a-", "b-"}) {
        for (int i = 0; i < kEach; ++i) {
            const std::string id = prefix + std::to_string(i);
            EXPECT_EQ(std::count_if(list.begin(), list.end(), [&](auto& e) { return e.session_id == id; }), 1) << id;
        }
    }
}

}  // namespace

namespace {

// to_history_items drops server and uploadToken. The compact writer keeps the other fields in file
// order with no whitespace, and an empty list writes as "[]".
TEST(HistoryItems, DropServerAndTokenAndWriteCompactly) {
    za::Entry e = entry("s-1", 5);
    e.grade_score = 81.0;
    e.public_id = "P";
    EXPECT_EQ(za::write_history_items(za::to_history_items({e})),
              R"([{"sessionId":"s-1","sentAt":5,"manufacturer":null,"model":null,"gradeLetter":null,"gradeScore":81.0,)"
              R"("claimCode":"ABCD","claimUrl":"https://z.test/c/ABCD","claimExpiresAt":"2030-01-01T00:00:00Z",)"
              R"("certificateUrl":null,"publicId":"P","expired":false}])");
    EXPECT_EQ(za::write_history_items({}), "[]");
}

}  // namespace
