/*
 * Checks the application's start-up pieces one by one: the message box chosen when start-up fails,
 * the first-run hook that looks at files in the data folder to decide between doing nothing,
 * writing a marker or starting a report, the marker writer's exact output and folder mode, the
 * fixed window and content-policy context, the page's operation grants, and the embedded asset
 * table with its script hash. Each test calls these functions directly with literal inputs and
 * temporary folders, so it needs neither a window nor a server.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "app/config/app_context.hpp"
#include "app/entry/setup_hook.hpp"
#include "app/entry/startup_failure.hpp"

namespace za = zorvan::app;
namespace fs = std::filesystem;

namespace {

// Makes a new folder with a unique name under the system temp directory and deletes it, with
// everything in it, when the scope ends, so each block of a test starts with an empty folder.
struct TempDir {
    fs::path path;
    TempDir() {
        // mkdtemp overwrites the trailing XXXXXX of this buffer in place, so the string must be
        // writable and must end in exactly those six characters.
        std::string pattern = (fs::temp_directory_path() / "zorvan-test-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~TempDir() { fs::remove_all(path); }
};

std::string read(const fs::path& p) {
    // Binary mode keeps the bytes as they are, so the comparisons with the expected marker text
    // are exact.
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
    // The rows show the runtime kind is chosen when the version is absent, or when the error
    // mentions WebView in any letter case, as the upper-case second row shows; only the last row,
    // which has a version and no such mention, gets the general kind.
    const Case cases[] = {
        {"cannot open the display", std::nullopt, za::FailureBox::Kind::WebViewMissing},
        {"failed to create WEBVIEW controller", std::string("130.0"), za::FailureBox::Kind::WebViewMissing},
        {"WebView2 gone", std::string("130.0"), za::FailureBox::Kind::WebViewMissing},
        {"cannot open the display", std::string("130.0"), za::FailureBox::Kind::General},
    };
    for (const auto& c : cases) EXPECT_EQ(za::startup_failure_box(c.error, c.version).kind, c.kind) << c.error;

    const auto general = za::startup_failure_box("boom", std::string("1.0"));
    // The general text ends with a colon, a blank line and then the raw error, so the error
    // follows the fixed message.
    EXPECT_TRUE(general.text.ends_with(":\n\nboom"));
    EXPECT_EQ(general.style, 0x180010u);
    EXPECT_EQ(general.caption, "زوروان");
    const auto runtime = za::startup_failure_box("x", std::nullopt);
    EXPECT_EQ(runtime.style, 0x180034u);
    EXPECT_NE(runtime.text.find("صفحه\u200Cی"), std::string::npos);
    EXPECT_EQ(za::kWebViewDownloadLink.size(), 49u);
}

TEST(SetupHook, DecidesByWhichFilesExist) {
    int started = 0;
    // The starter counts its calls and checks that it receives the app version and the given
    // server; returning true tells the hook that the report has started.
    const auto start = [&](za::FirstRunJob job) {
        ++started;
        EXPECT_EQ(job.version, "0.3.4");
        EXPECT_EQ(job.server, "https://server.test");
        return true;
    };
    {
        // With no data folder, the hook does nothing at all.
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
        // When the starter returns false, the hook returns an error and not an action.
        EXPECT_FALSE(za::setup_hook(folder, "https://server.test", [](za::FirstRunJob) { return false; }).ok());
    }
}

TEST(SetupHook, MarkerIsExactAndFolderPrivate) {
    TempDir dir;
    const auto folder = dir.path / "a" / "b" / "app.zorvan.desktop";
    ASSERT_TRUE(za::write_first_run_marker(folder, "0.3.4").ok());
    EXPECT_EQ(read(folder / "first-run.json"), R"({"version":"0.3.4"})");
    struct stat st{};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    // Only the owner may read, write or enter the created folder.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // Longer text is written first, so the next check shows that a second write replaces the whole
    // file and leaves no tail of old bytes.
    std::ofstream(folder / "first-run.json") << "a much longer earlier content";
    ASSERT_TRUE(za::write_first_run_marker(folder, "0.3.4").ok());
    EXPECT_EQ(read(folder / "first-run.json"), R"({"version":"0.3.4"})");

    // A path that runs through a regular file can't be created as folders, so the write must fail.
    std::ofstream(dir.path / "file") << "x";  // a file where the folder should be
    const auto failed = za::write_first_run_marker(dir.path / "file" / "sub", "0.3.4");
    EXPECT_FALSE(failed.ok());
}

TEST(AppContext, FixedValues) {
    const auto ctx = za::build_app_context(za::embedded_assets());
    EXPECT_EQ(ctx.identity.identifier, "app.zorvan.desktop");
    EXPECT_EQ(ctx.identity.version, "0.3.4");
    EXPECT_EQ(ctx.window.label, "main");
    EXPECT_EQ(ctx.window.width, 1120);
    EXPECT_EQ(ctx.window.height, 760);
    EXPECT_EQ(ctx.window.min_width, 980);
    EXPECT_EQ(ctx.window.min_height, 700);
    EXPECT_FALSE(ctx.window.decorations);
    EXPECT_EQ(ctx.window.background_color, (za::Rgba{15, 51, 36, 255}));
    EXPECT_EQ(ctx.policy,
              "default-src 'self'; img-src 'self' data:; style-src 'self' 'unsafe-inline'; font-src 'self'; connect-src ipc: zorvan://app");
    const std::vector<za::CspHash> hashes{{za::CspHash::Kind::Script, "'sha256-abc='"}};
    // served_policy appends a script-src directive that lists 'self' and then each hash after the
    // fixed policy.
    EXPECT_EQ(za::served_policy(ctx.policy, hashes), ctx.policy + "; script-src 'self' 'sha256-abc='");
}

TEST(AppContext, GrantsOnlyTheTitleBarAndScreenTestOperationsForMain) {
    const auto grants = za::page_grants();
    for (const char* allowed : {"window.close", "window.minimize", "window.toggle_maximize", "window.start_dragging",
                                "window.set_always_on_top", "window.set_fullscreen", "window.is_maximized", "window.theme",
                                "event.listen", "event.unlisten"}) {
        // Each allowed operation is granted to the window labelled main and to no other label.
        EXPECT_TRUE(grants.allows(allowed, "main")) << allowed;
        EXPECT_FALSE(grants.allows(allowed, "other")) << allowed;
    }
    for (const char* refused : {"window.set_title", "window.set_size", "window.set_content_protected", "window.set_position",
                                "window.set_decorations", "window.show", "window.hide", "window.destroy", "scan"})
        EXPECT_FALSE(grants.allows(refused, "main")) << refused;
}

TEST(AssetTable, EveryFileUnpacksAndTheScriptHashMatches) {
    const auto& table = za::embedded_assets();
    ASSERT_FALSE(table.files().empty());
    bool saw_page = false;
    for (const auto& file : table.files()) {
        const auto body = table.get(file.path);
        ASSERT_TRUE(body) << file.path;
        // Every listed file must unpack to exactly its recorded size and must have a known content
        // type.
        EXPECT_EQ(body->size(), file.size) << file.path;
        EXPECT_TRUE(za::content_type_for(file.path)) << file.path;
        saw_page = saw_page || file.path == "/index.html";
    }
    EXPECT_TRUE(saw_page);
    EXPECT_FALSE(table.get("/favicon.ico"));
    // Both the root path and an empty path resolve to the page.
    EXPECT_EQ(za::normalize_asset_path("/"), "/index.html");
    EXPECT_EQ(za::normalize_asset_path(""), "/index.html");
    const auto hashes = table.csp_hashes("/index.html");
    ASSERT_EQ(hashes.size(), 1u);
    // The 53 characters are the quote and sha256- prefix (8), a base64 SHA-256 digest (44) and the
    // closing quote (1).
    EXPECT_EQ(hashes[0].text.size(), 53u);
    EXPECT_TRUE(hashes[0].text.starts_with("'sha256-"));
}
