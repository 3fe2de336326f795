// Peak memory and time of the strict JSON reader on hostile shapes of outside input: run it
// under /usr/bin/time -v (scripts/bench-json). A benchmark, never a test.
//
//   zorvan-json-peak SHAPE BYTES [answer]
//
// SHAPE: zeros  [0,0,...]           the densest list of small values
//        empties [[],[],...]        the densest list of containers
//        members {"a":0,"a":0,...}  a wide object
//        strings ["ab\n",...]       escaped texts
// With "answer" the document goes through the whole answer rule of a server record read
// (screen_answer, then the record reader), as a 2xx JSON answer of that size would.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "base/json_reader.hpp"
#include "server_api/api_answer.hpp"
#include "server_api/sessions.hpp"

namespace {

std::string build(const std::string& shape, std::size_t bytes) {
    std::string item = shape == "zeros"     ? "0"
                       : shape == "empties" ? "[]"
                       : shape == "members" ? "\"a\":0"
                                            : "\"ab\\n\"";
    const char open = shape == "members" ? '{' : '[';
    const char close = shape == "members" ? '}' : ']';
    std::string text(1, open);
    text.reserve(bytes);
    while (text.size() + item.size() + 2 <= bytes) {
        if (text.size() > 1) text.push_back(',');
        text += item;
    }
    text.push_back(close);
    return text;
}

long peak_kib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s zeros|empties|members|strings BYTES [answer]\n", argv[0]);
        return 2;
    }
    const std::string shape = argv[1];
    const auto bytes = static_cast<std::size_t>(std::strtoull(argv[2], nullptr, 10));
    const bool answer = argc > 3 && std::string(argv[3]) == "answer";
    std::string text = build(shape, bytes);
    const std::size_t size = text.size();
    const long before = peak_kib();
    const auto start = std::chrono::steady_clock::now();
    std::size_t values = 0;
    bool ok = false;
    if (answer) {
        zorvan::api::HttpAnswer http;
        http.status = 200;
        http.headers.push_back({"content-type", "application/json"});
        http.body = std::move(text);
        auto read = zorvan::api::read_api_answer<zorvan::api::CreatedSession>(std::move(http), [](std::string_view t) {
            return zorvan::api::read_server_record<zorvan::api::CreatedSession>(t);
        });
        ok = read.ok();
    } else {
        auto doc = zorvan::base::parse_json(std::move(text));
        ok = doc.ok();
        if (ok) values = doc->items.size();
    }
    const auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("%s %zu bytes%s: %s, %zu values, %.0f ms, peak %.1f MiB (%.1f MiB before reading)\n", shape.c_str(),
                size, answer ? " as a server answer" : "", ok ? "read" : "refused", values, ms, peak_kib() / 1024.0,
                before / 1024.0);
    return 0;
}
