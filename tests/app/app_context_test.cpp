#include "app/config/app_context.hpp"

#include <gtest/gtest.h>

namespace za = zorvan::app;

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
              "default-src 'self'; img-src 'self' data:; style-src 'self' 'unsafe-inline'; font-src 'self'; "
              "connect-src ipc: zorvan://app");
    const std::vector<za::CspHash> hashes{{za::CspHash::Kind::Script, "'sha256-abc='"}};
    EXPECT_EQ(za::served_policy(ctx.policy, hashes), ctx.policy + "; script-src 'self' 'sha256-abc='");
}

TEST(AppContext, GrantsOnlyTheTitleBarAndScreenTestOperationsForMain) {
    const auto grants = za::page_grants();
    for (const char* allowed : {"window.close", "window.minimize", "window.toggle_maximize", "window.start_dragging",
                                "window.set_always_on_top", "window.set_fullscreen", "window.is_maximized",
                                "window.theme", "event.listen", "event.unlisten"}) {
        EXPECT_TRUE(grants.allows(allowed, "main")) << allowed;
        EXPECT_FALSE(grants.allows(allowed, "other")) << allowed;
    }
    for (const char* refused :
         {"window.set_title", "window.set_size", "window.set_content_protected", "window.set_position",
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
        EXPECT_EQ(body->size(), file.size) << file.path;
        EXPECT_TRUE(za::content_type_for(file.path)) << file.path;
        saw_page = saw_page || file.path == "/index.html";
    }
    EXPECT_TRUE(saw_page);
    EXPECT_FALSE(table.get("/favicon.ico"));
    EXPECT_EQ(za::normalize_asset_path("/"), "/index.html");
    EXPECT_EQ(za::normalize_asset_path(""), "/index.html");
    const auto hashes = table.csp_hashes("/index.html");
    ASSERT_EQ(hashes.size(), 1u);
    EXPECT_EQ(hashes[0].text.size(), 53u);
    EXPECT_TRUE(hashes[0].text.starts_with("'sha256-"));
}
