#pragma once
// What start-up tells the user when the host cannot be built, and what the program tells when its
// window cannot keep showing the page: a Persian, right-to-left box.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/state/running_sends.hpp"

namespace zorvan::app {

inline constexpr std::string_view kBoxCaption = "زوروان";
// The one button of a box that only tells: GTK would label it in English ("OK"), where Windows
// labels its own in the system's language.
inline constexpr std::string_view kBoxCloseLabel = "بستن";
// Microsoft's download page for the web view runtime the Windows build needs.
inline constexpr std::string_view kWebViewDownloadLink = "https://go.microsoft.com/fwlink/p/?LinkId=2124703";

struct FailureBox {
    enum class Kind { WebViewMissing, General };
    Kind kind;
    std::string text;
    std::string caption;
    std::uint32_t style;      // the Windows MessageBoxW style
    std::string close_label;  // the one button of a General box; a yes/no box has none
};

inline constexpr std::uint32_t kWebViewBoxStyle = 0x180034;  // yes/no, warning, right-aligned RTL
inline constexpr std::uint32_t kGeneralBoxStyle = 0x180010;  // ok, error, right-aligned RTL

// The runtime case applies when no runtime version is known, or the error mentions "webview".
FailureBox startup_failure_box(std::string_view error_text, const std::optional<std::string>& runtime_version);

// The box after the page's process ended again and again and the program gives up: it says the
// display kept failing and that the program closes, with the host's detail for support. While a
// send is still running it also says that the report is first sent and recorded in the list of
// sent reports, since the program waits for it after the box.
FailureBox page_lost_box(std::string_view detail, bool send_running);

// The box the program's end shows while the display is still there, when a send it waited for
// was not kept: what became of each, the claim code to keep where the server gave one, and the
// error output's line for support.
FailureBox send_losses_box(const std::vector<SendLoss>& losses);

}  // namespace zorvan::app
