#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "app/history/history_refusals.hpp"
#include "app/startup/setup_hook.hpp"
#include "app/startup/startup_failure.hpp"

namespace za = zorvan::app;
namespace fs = std::filesystem;

namespace {

struct TempDir {
    fs::path path;
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "zorvan-test-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~TempDir() { fs::remove_all(path); }
};

std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

TEST(StartupFailure, RuntimeCaseWhenVersionMissingOrErrorMentionsWebView) {
    struct Case {
        std::string error;
        std::optional<std::string> version;
        za::FailureBox::Kind kind;
    };
    const Case cases[] = {
        {"cannot open the display", std::nullopt, za::FailureBox::Kind::WebViewMissing},
        {"failed to create WEBVIEW controller", std::string("130.0"), za::FailureBox::Kind::WebViewMissing},
        {"WebView2 gone", std::string("130.0"), za::FailureBox::Kind::WebViewMissing},
        {"cannot open the display", std::string("130.0"), za::FailureBox::Kind::General},
    };
    for (const auto& c : cases) EXPECT_EQ(za::startup_failure_box(c.error, c.version).kind, c.kind) << c.error;

    const auto general = za::startup_failure_box("boom", std::string("1.0"));
    EXPECT_TRUE(general.text.ends_with(":\n\nboom"));
    EXPECT_EQ(general.style, 0x180010u);
    EXPECT_EQ(general.caption, "زوروان");
    EXPECT_EQ(general.close_label, "بستن");
    const auto runtime = za::startup_failure_box("x", std::nullopt);
    EXPECT_EQ(runtime.style, 0x180034u);
    EXPECT_NE(runtime.text.find("صفحه\u200Cی"), std::string::npos);
    EXPECT_EQ(za::kWebViewDownloadLink.size(), 49u);
}

// A box of the program's own with one button, "close", right to left, under the program's name.
static void expect_plain_box(const za::FailureBox& box) {
    EXPECT_EQ(box.kind, za::FailureBox::Kind::General);
    EXPECT_EQ(box.style, 0x180010u);
    EXPECT_EQ(box.caption, "زوروان");
    EXPECT_EQ(box.close_label, "بستن");
}

TEST(StartupFailure, ThePageLostBoxSaysTheDisplayKeptFailingCarriesTheDetailAndTellsOfARunningSend) {
    const std::string detail = "the page's process ended 3 times within 60 s (WEBKIT_WEB_PROCESS_CRASHED)";
    const std::string send_line =
        "گزارشی در حال ارسال است: زوروان پیش از بسته شدن منتظر می\u200Cماند تا ارسال آن تمام شود و اگر سرور "
        "آن را بپذیرد، آن را در فهرست گزارش\u200Cهای ارسال\u200Cشده ثبت می\u200Cکند.";
    for (const bool send_running : {false, true}) {
        const auto box = za::page_lost_box(detail, send_running);
        expect_plain_box(box);
        EXPECT_TRUE(box.text.starts_with("نمایش زوروان چند بار پشت سر هم از کار افتاد و زوروان بسته می\u200Cشود. "))
            << box.text;
        EXPECT_EQ(box.text.find(send_line) != std::string::npos, send_running) << box.text;
        EXPECT_TRUE(box.text.ends_with("پشتیبانی زوروان بفرستید:\n\n" + detail)) << box.text;
    }
}

// The end's box says, in Persian, what became of each send, with the claim code to keep where the
// server may hold the report, and the error output's lines for support.
TEST(StartupFailure, TheLossesBoxSaysWhatBecameOfEachSendAndTheCodeToKeep) {
    using Kind = za::SendLoss::Kind;
    const za::SendClaim claim{"s-1", "K7M2QX", "https://z.test/c/K7M2QX"};
    const za::SendLoss maybe{Kind::MaybeSent, claim, "network: Operation timed out", false};
    const za::SendLoss refused{Kind::NotSent, za::SendClaim{"s-2", "R5T7V9", ""}, "server: 503", false};
    const auto box = za::send_losses_box({maybe, refused});
    expect_plain_box(box);
    EXPECT_TRUE(box.text.starts_with("گزارشی که هنگام بسته شدن زوروان در حال ارسال بود، شاید به سرور رسیده باشد"))
        << box.text;
    // The reason is isolated, so the sentence's direction cannot reorder it; each left-to-right
    // part to keep ends a line of its own, bare, so a copy of it is the code and nothing else.
    EXPECT_NE(box.text.find("شاید به سرور رسیده باشد، اما پاسخ سرور نرسید و در فهرست گزارش\u200Cهای ارسال\u200Cشده "
                            "ثبت نشد. علت: \u2068network: Operation timed out\u2069.\nکد گواهی آن را نگه دارید: "
                            "K7M2QX\nنشست: s-1\nلینک گواهی: https://z.test/c/K7M2QX\n\n"),
              std::string::npos)
        << box.text;
    // A refused send's code names a session without a report: not to be kept.
    EXPECT_NE(box.text.find("\n\nگزارشی که هنگام بسته شدن زوروان در حال ارسال بود، فرستاده نشد. علت: "
                            "\u2068server: 503\u2069.\n\n"),
              std::string::npos)
        << box.text;
    EXPECT_EQ(box.text.find("R5T7V9\n"), std::string::npos) << box.text;
    EXPECT_TRUE(box.text.ends_with("\n" + za::send_loss_line(maybe) + "\n" + za::send_loss_line(refused))) << box.text;
}

// Why a record was not kept, in the box too: in Persian for the holders the program knows, and as
// the program gives it otherwise; the support lines keep the program's own words.
TEST(StartupFailure, TheLossesBoxSaysWhyARecordWasNotKept) {
    using Kind = za::SendLoss::Kind;
    const za::SendClaim claim{"s-1", "K7M2QX", ""};
    const struct {
        za::SendLoss loss;
        std::string said;
    } cases[] = {
        {{Kind::StillRecording, claim, std::string("history.json") + std::string(za::kLockedByAnotherProcess), true},
         "فهرست گزارش\u200Cهای ارسال\u200Cشده را برنامه\u200Cی دیگری قفل کرده بود (شاید نسخه\u200Cی دیگری از زوروان)."},
        {{Kind::NotRecorded, claim,
          "history.json.lock could not be opened: Resource temporarily unavailable (os error 11)", false},
         "برنامه\u200Cی دیگری فایل فهرست گزارش\u200Cهای ارسال\u200Cشده را در دست داشت."},
        {{Kind::NotRecorded, claim, "history.json.lock could not be opened: Is a directory (os error 21)", false},
         "علت: \u2068history.json.lock could not be opened: Is a directory (os error 21)\u2069."},
        // What the system's words mean and what to do, with the words beside it for support. Their
        // brackets stand inside the isolate: outside it they would be mirrored where a line wraps.
        {{Kind::NotRecorded, claim, "history.json.tmp could not be written: No space left on device (os error 28)",
          false},
         "دیسک این کامپیوتر پر است؛ کمی فضا آزاد کنید. \u2068(history.json.tmp could not be written: No space left on "
         "device (os error 28))\u2069"},
        {{Kind::NotRecorded, claim, "history.json.lock could not be opened: Permission denied (os error 13)", false},
         "سیستم به زوروان اجازه\u200Cی نوشتن در پوشه\u200Cی داده\u200Cهایش را نداد. \u2068(history.json.lock could "
         "not be opened: Permission denied (os error 13))\u2069"},
        {{Kind::NotRecorded, claim, "history.json could not be replaced: Operation not permitted (os error 1)", false},
         "سیستم به زوروان اجازه\u200Cی نوشتن در پوشه\u200Cی داده\u200Cهایش را نداد. \u2068(history.json could not "
         "be replaced: Operation not permitted (os error 1))\u2069"},
    };
    for (const auto& c : cases) {
        const auto box = za::send_losses_box({c.loss});
        EXPECT_NE(box.text.find(c.said + "\nکد گواهی آن را نگه دارید: K7M2QX\nنشست: s-1\n"), std::string::npos)
            << box.text;
        EXPECT_TRUE(box.text.ends_with("\n" + za::send_loss_line(c.loss))) << box.text;
    }
}

// A send that never went out (still scanning when the end gave up) and one whose outcome no page
// showed are said as what they are: the first without a code to keep.
TEST(StartupFailure, TheLossesBoxSaysASendThatNeverWentOutAndOneNoPageShowed) {
    using Kind = za::SendLoss::Kind;
    const za::SendClaim claim{"s-1", "K7M2QX", ""};
    za::SendLoss scanning{Kind::StillSending, claim, "", false};
    scanning.upload_begun = false;
    za::SendLoss uploading = scanning;
    uploading.upload_begun = true;
    za::SendLoss unshown{Kind::NotSent, claim, "server: 503", false};
    unshown.unshown = true;
    const struct {
        za::SendLoss loss;
        std::string said;
        bool code_kept;
    } cases[] = {
        {scanning, "هنوز آماده می\u200Cشد (رایانه برای آن بررسی می\u200Cشد) و فرستاده نشد.", false},
        {uploading, "شاید به سرور رسیده باشد", true},
        {unshown, "نتیجه\u200Cی ارسالش پس از بارگذاری دوباره\u200Cی نمایش زوروان نشان داده نشد، فرستاده نشد.", false},
    };
    for (const auto& c : cases) {
        const auto box = za::send_losses_box({c.loss});
        EXPECT_NE(box.text.find(c.said), std::string::npos) << box.text;
        EXPECT_EQ(box.text.find("کد گواهی آن را نگه دارید") != std::string::npos, c.code_kept) << box.text;
    }
}

// A send whose record waits for a history another process holds is said alike whether its upload
// was answered or got no usable answer, each with what the server may hold; one kept in the list
// only as not confirmed says it may not have reached the server, and gives the code the list holds.
TEST(StartupFailure, TheEndBoxSaysARecordWaitingForTheHistoryAndOneKeptAsNotConfirmed) {
    using Kind = za::SendLoss::Kind;
    const za::SendClaim claim{"s-1", "K7M2QX", "https://z.test/c/K7M2QX"};
    const std::string held_by_another =
        "فهرست گزارش\u200Cهای ارسال\u200Cشده را برنامه\u200Cی دیگری قفل کرده بود (شاید نسخه\u200Cی دیگری از زوروان).";
    za::SendLoss waiting{Kind::StillRecording, claim,
                         std::string("history.json") + std::string(za::kLockedByAnotherProcess), false};
    za::SendLoss unanswered_waiting = waiting;
    unanswered_waiting.server_may_hold = true;
    const za::SendLoss unconfirmed{Kind::KeptUnconfirmed, claim, "", false};
    const struct {
        za::SendLoss loss;
        std::string said;
    } cases[] = {
        {waiting,
         "گزارشی به سرور رسید، اما ثبت آن در فهرست گزارش\u200Cهای ارسال\u200Cشده تا پایان انتظار زوروان تمام "
         "نشد. " +
             held_by_another},
        {unanswered_waiting,
         "گزارشی کامل فرستاده شد، اما پاسخ قابل استفاده\u200Cای از سرور نرسید و شاید به سرور رسیده باشد؛ ثبت آن در "
         "فهرست گزارش\u200Cهای ارسال\u200Cشده تا پایان انتظار زوروان تمام نشد. " +
             held_by_another},
        {unconfirmed,
         "گزارشی که هنگام بسته شدن زوروان در حال ارسال بود، کامل فرستاده شد، اما پاسخ سرور نرسید و سرور نگفت که آن را "
         "دارد؛ شاید به سرور نرسیده باشد. این گزارش با نشان «تأییدنشده» در فهرست گزارش\u200Cهای ارسال\u200Cشده ثبت "
         "شد و چیزی از دست نرفت."},
    };
    for (const auto& c : cases) {
        const auto box = za::send_losses_box({c.loss});
        expect_plain_box(box);
        EXPECT_TRUE(box.text.starts_with(c.said + "\nکد گواهی آن را نگه دارید: K7M2QX\nنشست: s-1\nلینک گواهی: "
                                                  "https://z.test/c/K7M2QX\n\n"))
            << box.text;
        EXPECT_TRUE(box.text.ends_with("\n" + za::send_loss_line(c.loss))) << box.text;
    }
}

// The error output's lines say how the end came: the window closed, the display was lost, or a
// library met a fatal error.
TEST(StartupFailure, TheLossLinesSayHowTheProgramEnded) {
    using Kind = za::SendLoss::Kind;
    using Way = za::EndWay;
    const za::SendLoss not_recorded{Kind::NotRecorded, za::SendClaim{"s-1", "K7M2QX", ""}, "disk full", false};
    const za::SendLoss maybe{Kind::MaybeSent, za::SendClaim{"s-2", "R5T7V9", ""}, "network: reset", false};
    const struct {
        Way way;
        std::string moment;
    } cases[] = {{Way::WindowClosed, "the window closed"},
                 {Way::DisplayLost, "the display was lost"},
                 {Way::FatalError, "the program met a fatal error"}};
    for (const auto& c : cases) {
        EXPECT_TRUE(za::send_loss_line(not_recorded, c.way).starts_with("a report sent after " + c.moment + " could"))
            << za::send_loss_line(not_recorded, c.way);
        EXPECT_TRUE(za::send_loss_line(maybe, c.way).starts_with("the report being sent when " + c.moment + " may"))
            << za::send_loss_line(maybe, c.way);
    }
}

// While the end waits for a send, a note under a title of its own says so.
TEST(StartupFailure, TheEndingNoteSaysTheProgramWaitsForTheSend) {
    const auto note = za::ending_wait_note();
    EXPECT_NE(note.title, "زوروان");
    EXPECT_TRUE(note.title.starts_with("زوروان")) << note.title;
    EXPECT_NE(
        note.text.find("منتظر می\u200Cماند تا ارسال آن تمام شود و در فهرست گزارش\u200Cهای ارسال\u200Cشده ثبت شود"),
        std::string::npos)
        << note.text;
}

TEST(SetupHook, DecidesByWhichFilesExist) {
    int started = 0;
    const auto start = [&](za::FirstRunJob job) {
        ++started;
        EXPECT_EQ(job.version, "0.3.4");
        EXPECT_EQ(job.server, "https://server.test");
        return true;
    };
    {
        auto r = za::setup_hook(std::nullopt, "https://server.test", start);
        EXPECT_EQ(r.value(), za::SetupAction::Nothing);
    }
    {
        TempDir dir;  // marker present, even as a folder: nothing happens
        fs::create_directory(dir.path / "first-run.json");
        EXPECT_EQ(za::setup_hook(dir.path, "https://server.test", start).value(), za::SetupAction::Nothing);
    }
    {
        TempDir dir;  // history present: marker written at once, no report
        std::ofstream(dir.path / "history.json") << "[]";
        EXPECT_EQ(za::setup_hook(dir.path, "https://server.test", start).value(), za::SetupAction::WroteMarker);
        EXPECT_EQ(read(dir.path / "first-run.json"), R"({"version":"0.3.4"})");
    }
    EXPECT_EQ(started, 0);
    {
        TempDir dir;  // neither: the report thread starts and nothing is written yet
        const auto folder = dir.path / "nested" / "app.zorvan.desktop";
        EXPECT_EQ(za::setup_hook(folder, "https://server.test", start).value(), za::SetupAction::StartedReport);
        EXPECT_EQ(started, 1);
        EXPECT_FALSE(fs::exists(folder / "first-run.json"));
        EXPECT_FALSE(za::setup_hook(folder, "https://server.test", [](za::FirstRunJob) { return false; }).ok());
    }
}

TEST(SetupHook, MarkerIsExactAndFolderPrivate) {
    TempDir dir;
    const auto folder = dir.path / "a" / "b" / "app.zorvan.desktop";
    ASSERT_TRUE(za::write_first_run_marker(folder, "0.3.4").ok());
    EXPECT_EQ(read(folder / "first-run.json"), R"({"version":"0.3.4"})");
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    std::ofstream(folder / "first-run.json") << "a much longer earlier content";
    ASSERT_TRUE(za::write_first_run_marker(folder, "0.3.4").ok());
    EXPECT_EQ(read(folder / "first-run.json"), R"({"version":"0.3.4"})");

    std::ofstream(dir.path / "file") << "x";  // a file where the folder should be
    const auto failed = za::write_first_run_marker(dir.path / "file" / "sub", "0.3.4");
    EXPECT_FALSE(failed.ok());
}

TEST(SetupHook, AMarkerLinkIsKeptAsideAndNeverWrittenThrough) {
    TempDir dir;
    const auto folder = dir.path / "app.zorvan.desktop";
    fs::create_directory(folder);
    std::ofstream(folder / "history.json") << "[]";
    // A dangling link reads as no marker; writing through it would create any file it names.
    fs::create_symlink(dir.path / "victim", folder / "first-run.json");
    EXPECT_EQ(za::setup_hook(folder, "https://server.test", [](za::FirstRunJob) { return true; }).value(),
              za::SetupAction::WroteMarker);
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir.path / "victim")));
    EXPECT_FALSE(fs::is_symlink(folder / "first-run.json"));
    EXPECT_EQ(read(folder / "first-run.json"), R"({"version":"0.3.4"})");
    EXPECT_TRUE(fs::is_symlink(folder / "first-run.json.invalid.1"));
    struct stat st {};
    ASSERT_EQ(::stat((folder / "first-run.json").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}
