// scan, storage_access and unlock_storage through the dispatcher on the fake platform: the
// preview identifiers, the helper's records kept in the state and handed to later scans, the
// answer words, the log lines and the failures.
#include <gtest/gtest.h>

#include <regex>

#include "scanner/fake_drives.hpp"
#include "upload_fixture.hpp"

namespace zorvan::testing {
namespace {

using namespace scanner::testing_drives;
using win::fake::FakeHelperScript;
using win::fake::FakePipeRead;

// Drive 0: a SATA drive whose health only an elevated process reads.
const std::string kHelperDocument =
    R"({"drives":[{"drive":0,"serial":"SA-1","bus":"sata","smart":{"powerOnHours":999},"raw":[171,171]}]})";

// The script makes the helper's single pipe read return the document's bytes.
FakeHelperScript helper_answers(const std::string& document) {
    FakeHelperScript s;
    s.reads = {FakePipeRead{{document.begin(), document.end()}}};
    return s;
}

class DriveCommands : public UploadFixture {
protected:
    // Drive 0 has its ATA reply removed, so an unelevated read of its health fails and
    // storage_access starts out as "locked".
    void SetUp() override {
        UploadFixture::SetUp();
        ScriptedDrive locked = sata_drive("SA-1");
        locked.ata_reply.reset();
        add_drive(fake, 0, locked);
    }

    // Returns the raw JSON of a successful reply, such as "\"granted\"", quotes included.
    std::string word(const std::string& command) {
        const Reply reply = call(command);
        EXPECT_TRUE(reply.ok) << command << ": " << reply.json;
        return reply.json;
    }

    nlohmann::json scan() {
        const Reply reply = call("scan");
        EXPECT_TRUE(reply.ok) << reply.json;
        return value_of(reply.json);
    }
};

TEST_F(DriveCommands, ScanAnswersAPreviewWithAFreshVersion4Id) {
    const auto first = scan();
    const auto second = scan();
    const std::regex v4("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    for (const auto& report : {first, second}) {
        const std::string id = report["session"]["id"];
        EXPECT_TRUE(std::regex_match(id, v4)) << id;
        EXPECT_EQ(report["session"]["nonce"], "preview");
        EXPECT_TRUE(report["identity"]["rawSmbios"].is_null());
        EXPECT_TRUE(report["storage"][0]["rawSmart"].is_null());
    }
    // Each scan draws a new identifier.
    EXPECT_NE(first["session"]["id"], second["session"]["id"]);
    EXPECT_EQ(first["storage"][0]["smart"], nullptr) << "no helper records yet";
    EXPECT_EQ(first["app"]["elevated"], false);
}

TEST_F(DriveCommands, UnlockKeepsTheHelpersRecordsForLaterScans) {
    EXPECT_EQ(word("storage_access"), R"("locked")");
    fake.pipes.script(helper_answers(kHelperDocument));
    EXPECT_EQ(word("unlock_storage"), R"("granted")");
    EXPECT_EQ(state->drives.lock()->size(), 1u);
    EXPECT_EQ(log_lines(), (std::vector<std::string>{"drive health: asking for administrator rights",
                                                     "drive health: helper read 1 drive(s)"}));
    // The fixture's calls carry window handle 0, so the prompt gets no owner window.
    EXPECT_EQ(fake.pipes.shell_executes().at(0).hwnd, 0u) << "no window handle: no owner";

    const auto report = scan();
    EXPECT_EQ(report["storage"][0]["smart"]["powerOnHours"], 999);
    // The report counts as elevated because it used the helper's stored records, even though the
    // process itself is not elevated.
    EXPECT_EQ(report["app"]["elevated"], true) << "the helper's records were used";
    EXPECT_EQ(word("storage_access"), R"("open")");
    // No handle from the helper exchange is left open.
    EXPECT_EQ(fake.open_handles(), "");
}

TEST_F(DriveCommands, AnEmptyListLeavesTheRecordsAndTheProbeDecides) {
    fake.pipes.script(helper_answers(kHelperDocument));
    ASSERT_EQ(word("unlock_storage"), R"("granted")");
    fake.pipes.script(helper_answers(R"({"drives":[]})"));
    // The probe runs with the helper's list, which covers nothing; the state keeps its records.
    EXPECT_EQ(word("unlock_storage"), R"("unreadable")");
    EXPECT_EQ(log_lines().back(), "drive health: helper read 0 drive(s)");
    EXPECT_EQ(state->drives.lock()->size(), 1u);
    EXPECT_EQ(word("storage_access"), R"("open")");
}

TEST_F(DriveCommands, RecordsThatCoverNoDriveAreStoredAndTheAnswerIsUnreadable) {
    fake.pipes.script(helper_answers(R"({"drives":[{"drive":5,"serial":"X","bus":"nvme","smart":{},"raw":[]}]})"));
    EXPECT_EQ(word("unlock_storage"), R"("unreadable")");
    // Records are stored even when they name a drive that is not present, here drive 5.
    EXPECT_EQ(state->drives.lock()->at(0).drive, 5u);
}

TEST_F(DriveCommands, DeclinedAndFailedAreAnswersNotFailures) {
    FakeHelperScript declined;
    declined.shell_execute_error = win::kErrorCancelled;
    fake.pipes.script(declined);
    // A cancelled prompt is an ordinary answer, not a rejection.
    EXPECT_EQ(word("unlock_storage"), R"("declined")");
    EXPECT_EQ(log_lines().back(), "drive health: declined");

    FakeHelperScript silent;
    silent.behaviour = FakeHelperScript::Behaviour::NeverConnects;
    fake.pipes.script(silent);
    EXPECT_EQ(word("unlock_storage"), R"("failed")");
    EXPECT_EQ(log_lines().back(), "drive health: helper failed: helper timed out");
    // A failed exchange leaves no records behind.
    EXPECT_TRUE(state->drives.lock()->empty());
    EXPECT_EQ(fake.open_handles(), "");
}

TEST_F(DriveCommands, AHelperDocumentQuotedInTheFailureIsEscapedAndCut) {
    // The reader's fault text quotes the document's word: one with line breaks and quotes, and
    // one of 400,000 line breaks.
    const std::string unknown = "helper reply unreadable (exit code 0): unknown variant `";
    std::string breaks;
    // One escaped break is expected for each source byte from the end of the prefix (unknown plus
    // q and the quote) up to kLogTextBytes - 3. This shows the cut is measured on the text before
    // escaping doubles each break.
    for (std::size_t i = unknown.size() + 2; i < base::kLogTextBytes - 3; ++i) breaks += "\\n";
    const std::pair<std::string, std::string> cases[] = {
        {R"({"drives":[{"drive":0,"bus":"x\n[0] forged \"q\"\u2028","smart":{},"raw":[]}]})",
         unknown + R"(x\n[0] forged "q"\u{2028}`, expected one of `nvme`, `sata`, `usb`, `other` at line 1 column 55)"},
        {nlohmann::json{{"drives", {{{"drive", 0}, {"bus", "q\"" + std::string(400'000, '\n')}}}}}.dump(),
         unknown + "q\"" + breaks + "…"},
    };
    for (const auto& [document, logged] : cases) {
        fake.pipes.script(helper_answers(document));
        const std::size_t before = log_lines().size();
        EXPECT_EQ(word("unlock_storage"), R"("failed")");
        const std::vector<std::string> lines = log_lines();
        // Each attempt adds two lines: the request for administrator rights and the failure.
        ASSERT_EQ(lines.size(), before + 2);
        EXPECT_EQ(lines.back(), "drive health: helper failed: " + logged);
    }
}

TEST_F(DriveCommands, AnExchangeThatFailsAsATaskRejectsWithItsText) {
    fake.random.fail_error = win::kErrorNotSupported;
    const Reply reply = call("unlock_storage");
    EXPECT_FALSE(reply.ok);
    // A failure of the random source inside the task becomes a panicked rejection that carries the
    // task's number.
    EXPECT_TRUE(std::regex_match(value_of(reply.json).get<std::string>(),
                                 std::regex("task [0-9]+ panicked with message random source failed: Win32 error 50")))
        << reply.json;
    EXPECT_EQ(log_lines(), std::vector<std::string>{"drive health: asking for administrator rights"});

    const Reply scan_reply = call("scan");
    EXPECT_FALSE(scan_reply.ok);
    // scan is rejected with the random source's own text, not as a panic.
    EXPECT_EQ(scan_reply.json, R"("random source: Win32 error 50")");
}

TEST_F(DriveCommands, APoisonedDrivesLockDropsTheRecords) {
    // Throwing while the guard is held poisons the drives lock before any command runs.
    try {
        auto guard = state->drives.lock();
        throw std::runtime_error("a task failed holding the lock");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(word("storage_access"), R"("locked")") << "a poisoned lock reads as no records";
    fake.pipes.script(helper_answers(kHelperDocument));
    const Reply reply = call("unlock_storage");
    EXPECT_FALSE(reply.ok);
    // unlock_storage cannot store the helper's records into a poisoned lock, so it rejects and the
    // records stay empty.
    EXPECT_EQ(reply.json, R"("poisoned lock: another task failed inside")");
    EXPECT_TRUE(state->drives.lock()->empty());
}

TEST_F(DriveCommands, TheCallingWindowOwnsThePrompt) {
    fake.pipes.script(helper_answers(R"({"drives":[]})"));
    ReplyRecorder rec;
    app::CallHandler handler = [this](app::Call& c) { return dispatcher.invoke_handler(c); };
    // 0x77 is passed as the calling window and should reach the elevation prompt as its owner
    // handle.
    app::deliver_call(handler, app::Call{"unlock_storage", call_arguments("{}"), 0x77, rec.responder()});
    ASSERT_EQ(rec.wait_for(1).size(), 1u);
    EXPECT_EQ(fake.pipes.shell_executes().at(0).hwnd, 0x77u);
}

}  // namespace
}  // namespace zorvan::testing
