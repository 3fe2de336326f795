#include "app/startup/startup_failure.hpp"

#include <utility>

#include "app/history/history_refusals.hpp"
#include "base/text.hpp"

namespace zorvan::app {

namespace {

// Only ASCII letters lower-case into the letters of "webview", so an ASCII fold finds every
// spelling that a full Unicode lower-casing would.
bool mentions_webview(std::string_view text) { return base::ascii_lower(text).find("webview") != std::string::npos; }

}  // namespace

FailureBox startup_failure_box(std::string_view error_text, const std::optional<std::string>& runtime_version) {
    if (!runtime_version || mentions_webview(error_text)) {
        return {FailureBox::Kind::WebViewMissing,
                "برای اجرای زوروان، «Microsoft Edge WebView2» روی این ویندوز لازم است، اما نصب نیست.\n\n"
                "آیا صفحه\u200Cی دریافت رسمی مایکروسافت باز شود؟ پس از نصب (چند دقیقه)، زوروان را دوباره اجرا کنید.",
                std::string(kBoxCaption), kWebViewBoxStyle, ""};
    }
    return {FailureBox::Kind::General,
            "زوروان نتوانست اجرا شود. لطفاً این پیام را برای پشتیبانی زوروان بفرستید:\n\n" + std::string(error_text),
            std::string(kBoxCaption), kGeneralBoxStyle, std::string(kBoxCloseLabel)};
}

FailureBox page_lost_box(std::string_view detail, bool send_running) {
    std::string text = "نمایش زوروان چند بار پشت سر هم از کار افتاد و زوروان بسته می\u200Cشود. ";
    if (send_running) {
        // The box cannot know how the send will end: it says what the program does about it.
        text +=
            "گزارشی در حال ارسال است: زوروان پیش از بسته شدن منتظر می\u200Cماند تا ارسال آن تمام شود و اگر "
            "سرور آن را بپذیرد، آن را در فهرست گزارش\u200Cهای ارسال\u200Cشده ثبت می\u200Cکند. ";
    }
    text +=
        "می\u200Cتوانید آن را دوباره اجرا کنید؛ اگر باز هم چنین شد، لطفاً این پیام را برای پشتیبانی زوروان "
        "بفرستید:\n\n";
    text += detail;
    return {FailureBox::Kind::General, std::move(text), std::string(kBoxCaption), kGeneralBoxStyle,
            std::string(kBoxCloseLabel)};
}

NoteText ending_wait_note() {
    return {std::string(kBoxCaption) + " \u2013 در انتظار ارسال",
            "زوروان بسته می\u200Cشود، اما گزارشی هنوز در حال ارسال است. زوروان منتظر می\u200Cماند "
            "تا ارسال آن تمام شود و در فهرست گزارش\u200Cهای ارسال\u200Cشده ثبت شود؛ "
            "این کار ممکن است تا سه دقیقه طول بکشد. "
            "لطفاً تا بسته شدن این پیام، رایانه را خاموش نکنید."};
}

namespace {

// A text from elsewhere, in whichever direction its own letters give it.
std::string own_direction(std::string_view text) { return "\u2068" + std::string(text) + "\u2069"; }

// The system's words beside a Persian sentence, in brackets. The brackets go inside the isolate:
// outside it they take the sentence's direction and are mirrored, so that where a narrow box wraps
// the words, one line starts with a closing bracket drawn as an opening one beside the words' own.
std::string bracketed(std::string_view text) { return own_direction("(" + std::string(text) + ")"); }

bool says(std::string_view reason, std::string_view part) { return reason.find(part) != std::string_view::npos; }

// Why a send was lost, in Persian where the kind of reason is known; otherwise the reason as the
// program gives it. Empty when there is none.
std::string send_loss_reason(const SendLoss& loss) {
    if (loss.reason.empty()) return {};
    const std::string_view reason = loss.reason;
    if (loss.kind == SendLoss::Kind::StillRecording || loss.kind == SendLoss::Kind::NotRecorded) {
        if (says(reason, kLockedByAnotherProcess))
            return "فهرست گزارش\u200Cهای ارسال\u200Cشده را برنامه\u200Cی دیگری قفل کرده بود "
                   "(شاید نسخه\u200Cی دیگری از زوروان).";
        if (says(reason, kLeaseErrorCode))
            return "برنامه\u200Cی دیگری فایل فهرست گزارش\u200Cهای ارسال\u200Cشده "
                   "را در دست داشت.";
        if (says(reason, kBusyInThisProgram)) return "فهرست گزارش\u200Cهای ارسال\u200Cشده سرگرم تغییر دیگری بود.";
    }
    // Where the system said why, the person is told what it means and what to do, beside the
    // system's own words for support.
    if (says(reason, kDiskFullErrorCode)) return "دیسک این کامپیوتر پر است؛ کمی فضا آزاد کنید. " + bracketed(reason);
    if (says(reason, kDeniedErrorCode) || says(reason, kNotPermittedErrorCode))
        return "سیستم به زوروان اجازه\u200Cی نوشتن در پوشه\u200Cی داده\u200Cهایش را نداد. " + bracketed(reason);
    return "علت: " + own_direction(reason) + ".";
}

// What became of one send, in the words of the window's own screens.
std::string send_loss_text(const SendLoss& loss) {
    using Kind = SendLoss::Kind;
    // A send whose page was loaded again before it showed the outcome ended before the window closed.
    const std::string being_sent = loss.unshown ? "گزارشی که نتیجه\u200Cی ارسالش پس از بارگذاری دوباره\u200Cی "
                                                  "نمایش زوروان نشان داده نشد،"
                                                : "گزارشی که هنگام بسته شدن زوروان در حال ارسال بود،";
    switch (loss.kind) {
        case Kind::NotSent: return being_sent + " فرستاده نشد.";
        case Kind::MaybeSent:
            return being_sent +
                   " شاید به سرور رسیده باشد، اما پاسخ سرور نرسید و در فهرست "
                   "گزارش\u200Cهای ارسال\u200Cشده ثبت نشد.";
        case Kind::NotRecorded:
            return "گزارشی به سرور فرستاده شد، اما در فهرست گزارش\u200Cهای ارسال\u200Cشده "
                   "ثبت نشد.";
        case Kind::StillSending:
            if (loss.claim && loss.upload_begun)
                return "ارسال گزارشی تا پایان انتظار زوروان تمام نشد؛ شاید به سرور رسیده باشد، اما در "
                       "فهرست گزارش\u200Cهای ارسال\u200Cشده نیست.";
            if (loss.claim)
                return "گزارشی تا پایان انتظار زوروان هنوز آماده می\u200Cشد (رایانه برای آن بررسی "
                       "می\u200Cشد) و فرستاده نشد.";
            return "گزارشی تا پایان انتظار زوروان منتظر پاسخ سرور ماند و فرستاده نشد.";
        case Kind::StillRecording:
            return std::string(loss.server_may_hold
                                   ? "گزارشی کامل فرستاده شد، اما پاسخ قابل استفاده\u200Cای از سرور نرسید و شاید به "
                                     "سرور رسیده باشد؛ ثبت آن در فهرست گزارش\u200Cهای ارسال\u200Cشده "
                                   : "گزارشی به سرور رسید، اما ثبت آن در فهرست گزارش\u200Cهای ارسال\u200Cشده ") +
                   "تا پایان انتظار زوروان تمام نشد.";
        case Kind::KeptUnconfirmed:
            return being_sent +
                   " کامل فرستاده شد، اما پاسخ سرور نرسید و سرور نگفت که آن را دارد؛ شاید به سرور نرسیده "
                   "باشد. این گزارش با نشان «تأییدنشده» در فهرست گزارش\u200Cهای ارسال\u200Cشده ثبت شد و "
                   "چیزی از دست نرفت.";
    }
    return {};
}

// Whether the server may hold the send's report, so that its claim code is one to keep: not for a
// send that surely never went out.
bool code_to_keep(const SendLoss& loss) {
    if (!loss.claim || loss.kind == SendLoss::Kind::NotSent) return false;
    return loss.kind != SendLoss::Kind::StillSending || loss.upload_begun;
}

}  // namespace

FailureBox send_losses_box(const std::vector<SendLoss>& losses) {
    std::string text;
    for (const auto& loss : losses) {
        if (!text.empty()) text += "\n\n";
        text += send_loss_text(loss);
        if (const auto why = send_loss_reason(loss); !why.empty()) text += " " + why;
        if (code_to_keep(loss)) {
            // The code may be the only way left to the report's certificate. Each left-to-right part
            // ends a line of its own, with nothing after it for the Persian around it to reorder,
            // and without invisible marks that would go along when it is copied.
            text += "\nکد گواهی آن را نگه دارید: " + loss.claim->claim_code;
            text += "\nنشست: " + loss.claim->session_id;
            if (!loss.claim->claim_url.empty()) text += "\nلینک گواهی: " + loss.claim->claim_url;
        }
    }
    text += "\n\nاگر به کمک نیاز دارید، این پیام را برای پشتیبانی زوروان بفرستید:";
    for (const auto& loss : losses) text += "\n" + send_loss_line(loss);
    return {FailureBox::Kind::General, std::move(text), std::string(kBoxCaption), kGeneralBoxStyle,
            std::string(kBoxCloseLabel)};
}

}  // namespace zorvan::app
