#include "server_api/http_agent.hpp"

#include <array>
#include <chrono>
#include <mutex>

#include <curl/curl.h>

#include "base/text.hpp"
#include "server_api/ca_bundle.hpp"

namespace zorvan::api {

namespace {

void global_init_once() {
    // Never cleaned up: detached threads may still send when the program ends.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string_view trim_ows(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) {
        s.remove_suffix(1);
    }
    return s;
}

struct Transfer {
    HttpAnswer answer;
    bool too_large = false;
};

size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (n > kMaxAnswerBody - t->answer.body.size()) {
        t->too_large = true;
        return 0;  // aborts the transfer
    }
    t->answer.body.append(data, n);
    return n;
}

size_t on_header(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    const std::string_view line(data, n);
    if (line.starts_with("HTTP/")) {
        // A new answer begins (after an interim or a proxy's own): only the last one counts.
        t->answer.headers.clear();
        return n;
    }
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) return n;
    t->answer.headers.push_back(
        HttpHeader{std::string(line.substr(0, colon)), std::string(trim_ows(line.substr(colon + 1)))});
    return n;
}

struct SlistDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

bool append(Slist& list, const std::string& line) {
    curl_slist* next = curl_slist_append(list.get(), line.c_str());
    if (next == nullptr) return false;
    (void)list.release();  // the old head lives on inside the longer list
    list.reset(next);
    return true;
}

std::string join(const std::vector<std::string>& parts, std::string_view sep) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out += sep;
        out += parts[i];
    }
    return out;
}

// What libcurl counted of one transfer, read once after it ended, answered or not.
struct ExchangeFacts {
    bool body_sent = false;          // the request's body went out whole (never without a body)
    bool connected = false;          // a connection stood (through any proxy's tunnel, TLS done)
    std::uint16_t status = 0;        // the answer's status, also of one cut off after its head
    std::uint16_t proxy_status = 0;  // the proxy's answer to the tunnel's CONNECT, 0 without one
};

std::uint16_t as_status(long code) { return code > 0 && code < 1000 ? static_cast<std::uint16_t>(code) : 0; }

ExchangeFacts read_exchange(CURL* c, const std::string& body) {
    ExchangeFacts facts;
    curl_off_t uploaded = 0;
    facts.body_sent = !body.empty() && curl_easy_getinfo(c, CURLINFO_SIZE_UPLOAD_T, &uploaded) == CURLE_OK &&
                      uploaded >= 0 && static_cast<std::uint64_t>(uploaded) >= body.size();
    long code = 0;
    if (curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &code) == CURLE_OK) facts.status = as_status(code);
    long connect_code = 0;
    if (curl_easy_getinfo(c, CURLINFO_HTTP_CONNECTCODE, &connect_code) == CURLE_OK)
        facts.proxy_status = as_status(connect_code);
    // libcurl takes the time "pre-transfer" only once the connection stood, TLS and any tunnel
    // included, and the request was about to go out.
    curl_off_t pretransfer = 0;
    const bool began = curl_easy_getinfo(c, CURLINFO_PRETRANSFER_TIME_T, &pretransfer) == CURLE_OK && pretransfer > 0;
    facts.connected = began || facts.status != 0 || facts.body_sent;
    return facts;
}

// The statuses that send the client elsewhere by their Location.
bool is_redirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

const std::string* HttpAnswer::header(std::string_view name) const {
    for (const auto& h : headers) {
        if (base::ascii_iequal(h.name, name)) return &h.value;
    }
    return nullptr;
}

bool is_valid_header_value(std::string_view value) {
    for (const char c : value) {
        const auto b = static_cast<unsigned char>(c);
        if ((b < 0x20 && b != '\t') || b == 0x7F) return false;
    }
    return true;
}

// The share handle that holds the agent's connection pool, DNS cache and TLS sessions, with
// the locks libcurl asks for when several threads use it.
struct HttpAgent::Pool {
    CURLSH* share = nullptr;
    std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;

    static void lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
        static_cast<Pool*>(user)->locks[static_cast<std::size_t>(data)].lock();
    }
    static void unlock(CURL*, curl_lock_data data, void* user) {
        static_cast<Pool*>(user)->locks[static_cast<std::size_t>(data)].unlock();
    }

    Pool() {
        share = curl_share_init();
        if (share == nullptr) return;
        curl_share_setopt(share, CURLSHOPT_LOCKFUNC, &Pool::lock);
        curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, &Pool::unlock);
        curl_share_setopt(share, CURLSHOPT_USERDATA, this);
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    }
    ~Pool() {
        if (share != nullptr) curl_share_cleanup(share);
    }
};

HttpAgent::HttpAgent(AgentSettings settings, AgentTestRouting routing)
    : settings_(std::move(settings)), routing_(std::move(routing)) {
    global_init_once();
    pool_ = std::make_unique<Pool>();
}

HttpAgent::~HttpAgent() = default;

base::Result<HttpAnswer, SendFailure> HttpAgent::send(const HttpRequest& request) const {
    using base::make_err;
    for (const auto& h : request.headers) {
        if (!is_valid_header_value(h.value))
            return make_err(SendFailure{"invalid value of the header `" + h.name + "`"});
    }

    if (auto problem = url_problem(request.url)) return make_err(SendFailure{std::move(*problem)});

    std::unique_ptr<CURL, void (*)(CURL*)> easy(curl_easy_init(), curl_easy_cleanup);
    if (!easy) return make_err(SendFailure{"cannot create an HTTP transfer"});
    CURL* c = easy.get();

    Slist headers;
    bool has_content_type = false;
    for (const auto& h : request.headers) {
        if (base::ascii_iequal(h.name, "content-type")) has_content_type = true;
        if (!append(headers, h.name + ": " + h.value)) return make_err(SendFailure{"out of memory"});
    }
    // libcurl would add these on its own; the server is sent nothing it was not meant to get.
    append(headers, "Accept:");
    append(headers, "Expect:");
    if (request.body && !has_content_type) append(headers, "Content-Type:");

    const auto roots = built_in_roots();
    curl_blob ca{};
    if (routing_.trusted_roots_pem) {
        ca.data = const_cast<char*>(routing_.trusted_roots_pem->data());
        ca.len = routing_.trusted_roots_pem->size();
    } else {
        ca.data = const_cast<unsigned char*>(roots.data());
        ca.len = roots.size();
    }
    ca.flags = CURL_BLOB_NOCOPY;

    Slist connect_to;
    for (const auto& entry : routing_.connect_to) append(connect_to, entry);

    Transfer transfer;
    char error_text[CURL_ERROR_SIZE] = {};
    const std::string no_proxy = settings_.proxy ? join(settings_.proxy->exclusions, ",") : std::string();

    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error_text);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_SHARE, pool_->share);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // libcurl never follows by itself: it would send a body again and take answers from any
    // address. The loop below follows what may be followed.
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, kRequestTimeoutMs);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
    curl_easy_setopt(c, CURLOPT_USERAGENT, settings_.user_agent.c_str());
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(c, CURLOPT_CAINFO, nullptr);
    curl_easy_setopt(c, CURLOPT_CAPATH, nullptr);
    curl_easy_setopt(c, CURLOPT_CAINFO_BLOB, &ca);
    curl_easy_setopt(c, CURLOPT_PROXY_CAINFO, nullptr);
    curl_easy_setopt(c, CURLOPT_PROXY_CAPATH, nullptr);
    curl_easy_setopt(c, CURLOPT_PROXY_CAINFO_BLOB, &ca);
    curl_easy_setopt(c, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    if (settings_.proxy) {
        const ProxyAddress& p = settings_.proxy->address;
        curl_easy_setopt(c, CURLOPT_PROXY, p.url().c_str());
        if (p.user) {
            curl_easy_setopt(c, CURLOPT_PROXYUSERNAME, p.user->c_str());
            curl_easy_setopt(c, CURLOPT_PROXYPASSWORD, p.password ? p.password->c_str() : "");
            curl_easy_setopt(c, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC));
        }
        // Only the environment's proxy carries exclusions; "" also silences NO_PROXY.
        curl_easy_setopt(c, CURLOPT_NOPROXY, no_proxy.c_str());
    } else {
        // "" means no proxy at all, whatever the proxy environment variables say.
        curl_easy_setopt(c, CURLOPT_PROXY, "");
    }
    if (connect_to) curl_easy_setopt(c, CURLOPT_CONNECT_TO, connect_to.get());

    // libcurl reads the body during the transfer without copying it: keep it alive until then.
    static const std::string kNoBody;
    const std::string& body = request.body ? *request.body : kNoBody;
    if (request.method == "GET" && !request.body) {
        curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    } else {
        // On a reused connection that the server closes before its answer begins, libcurl sends
        // the request again on a new one: an upload the server had read whole would be made
        // twice from one click. A new connection is never sent again by libcurl; the connection
        // stays in the pool for the requests after it.
        curl_easy_setopt(c, CURLOPT_FRESH_CONNECT, 1L);
        if (request.method == "POST") {
            curl_easy_setopt(c, CURLOPT_POST, 1L);
        } else {
            curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, request.method.c_str());
        }
        if (request.body || request.method == "POST") {
            curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
            curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.data());
        }
    }

    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &on_body);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &on_header);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &transfer);

    // Only a GET without a body follows a redirect: it changes nothing on the server, and its
    // hops stay within its own origin, so a token goes nowhere else and no other address answers.
    // An https address never leads to http this way: that is another origin.
    const bool may_follow = request.method == "GET" && !request.body;
    const std::optional<Origin> own_origin = origin_of(request.url);
    const bool secure = own_origin && own_origin->scheme == "https";
    std::string url = request.url;
    // The request's limit holds for all its hops together, as it would for one request.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kRequestTimeoutMs);
    const std::string over_the_limit = std::string(curl_easy_strerror(CURLE_OPERATION_TIMEDOUT)) +
                                       ": the request's limit of " + std::to_string(kRequestTimeoutMs) +
                                       " ms passed over its redirects";
    for (int redirects = 0;; ++redirects) {
        // Each hop starts afresh: a followed redirect's body and headers are not the answer's.
        transfer = Transfer{};
        error_text[0] = '\0';
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return make_err(SendFailure{over_the_limit, false, SendStage::Connected, 0, false, secure});
        curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));
        curl_easy_setopt(c, CURLOPT_URL, url.c_str());
        const CURLcode rc = curl_easy_perform(c);
        const ExchangeFacts facts = read_exchange(c, body);
        if (transfer.too_large) {
            return make_err(SendFailure{"the answer's body is larger than " + std::to_string(kMaxAnswerBody) + " bytes",
                                        facts.body_sent, SendStage::Connected, facts.status, false, secure});
        }
        if (rc != CURLE_OK) {
            std::string text = curl_easy_strerror(rc);
            // A later hop's own limit is what was left of the request's: name the request's whole limit.
            if (rc == CURLE_OPERATION_TIMEDOUT && redirects > 0) {
                text = over_the_limit;
            } else if (error_text[0] != '\0') {
                text += std::string(": ") + error_text;
            }
            const bool tunnel_refused =
                facts.proxy_status != 0 && (facts.proxy_status < 200 || facts.proxy_status > 299);
            SendFailure failure{std::move(text),
                                facts.body_sent,
                                facts.connected ? SendStage::Connected : SendStage::NoConnection,
                                tunnel_refused ? facts.proxy_status : facts.status,
                                tunnel_refused,
                                secure};
            return make_err(std::move(failure));
        }
        transfer.answer.status = facts.status;
        transfer.answer.body_sent = facts.body_sent;
        transfer.answer.secure = secure;

        if (!is_redirect(facts.status)) return std::move(transfer.answer);
        // libcurl resolves the Location against the address just asked, without following it.
        char* location = nullptr;
        curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &location);
        const bool within = location != nullptr && own_origin && origin_of(location) == own_origin;
        transfer.answer.elsewhere = location != nullptr && !within;
        if (!may_follow || !within) return std::move(transfer.answer);
        if (redirects == kMaxRedirects) {
            return make_err(SendFailure{std::string(curl_easy_strerror(CURLE_TOO_MANY_REDIRECTS)) + ": more than " +
                                            std::to_string(kMaxRedirects) + " redirects",
                                        false, SendStage::Connected, facts.status, false, secure});
        }
        url = location;
    }
}

}  // namespace zorvan::api
