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
// send is still running it also says that the program waits for the send to end before it closes,
// and records the report if the server takes it: the box cannot know how the send will end.
FailureBox page_lost_box(std::string_view detail, bool send_running);

// What the program shows from the moment its window is gone while its end waits for a send still
// running (the wait can take minutes): a box without a button, under a title of its own, that
// goes when the send has ended and been recorded (the losses box takes its place when it was not).
struct NoteText {
    std::string title;
    std::string text;
};
NoteText ending_wait_note();

// The box the program's end shows while the display is still there, when a send it waited for
// was not kept, or was kept in the list only as not confirmed: what became of each and why (in
// Persian where the program knows what the system's words mean, with those words beside it), the
// claim code to keep where the server gave one, and the error output's line for support. A text
// from elsewhere inside a Persian sentence is isolated with the brackets around it, so that the
// sentence's direction does not reorder or mirror them; the code, session and link each end a
// line of their own, bare, so that what a person copies is only them.
FailureBox send_losses_box(const std::vector<SendLoss>& losses);

}  // namespace zorvan::app
