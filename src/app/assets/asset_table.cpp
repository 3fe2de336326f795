/*
 * Serves embedded page files. AssetTable views a span of Brotli-compressed files it does not own,
 * so that storage must outlive it. It decompresses one file on lookup by exact path and collects
 * CSP hashes for a page. Free helpers map an empty or root path to the index page and a file
 * extension to a content type.
 */
#include "app/assets/asset_table.hpp"

#include <brotli/decode.h>

namespace zorvan::app {

AssetTable::AssetTable(std::span<const EmbeddedFile> files, std::vector<CspHash> script_hashes,
                       std::vector<PageHashes> page_hashes)
    : files_(files), script_hashes_(std::move(script_hashes)), page_hashes_(std::move(page_hashes)) {}

// This is a linear scan, so on duplicate paths the first one wins. No match gives none.
std::optional<std::string> AssetTable::get(std::string_view path) const {
    for (const auto& file : files_) {
        if (file.path != path) continue;
        // The buffer is sized to the recorded size. Output that is too long fails in the decoder
        // and output that is too short fails the count check, so either gives none rather than a
        // partial file.
        std::string out(file.size, '\0');
        std::size_t decoded = out.size();
        const auto result = BrotliDecoderDecompress(file.compressed.size(), file.compressed.data(), &decoded,
                                                    reinterpret_cast<std::uint8_t*>(out.data()));
        if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != file.size) return std::nullopt;
        return out;
    }
    return std::nullopt;
}

std::vector<CspHash> AssetTable::csp_hashes(std::string_view page) const {
    std::vector<CspHash> out;
    for (const auto& entry : page_hashes_) {
        // Every entry for the page adds its hashes first. The shared script hashes follow for
        // every page, so an unknown page gets only those.
        if (entry.page == page) out.insert(out.end(), entry.hashes.begin(), entry.hashes.end());
    }
    out.insert(out.end(), script_hashes_.begin(), script_hashes_.end());
    return out;
}

// The suffix match is case-sensitive, so "/app.JS" gives none.
std::optional<std::string_view> content_type_for(std::string_view path) {
    const auto ends = [&](std::string_view ext) { return path.ends_with(ext); };
    if (ends(".html")) return "text/html";
    if (ends(".js")) return "text/javascript";
    if (ends(".css")) return "text/css";
    if (ends(".svg")) return "image/svg+xml";
    if (ends(".woff2")) return "font/woff2";
    if (ends(".png")) return "image/png";
    return std::nullopt;
}

std::string_view normalize_asset_path(std::string_view path) {
    // Other paths pass through unchanged and unchecked.
    if (path.empty() || path == "/") return "/index.html";
    return path;
}

}  // namespace zorvan::app
