#pragma once
// The page's files, built into the executable compressed with Brotli, with the hash of the
// script bundle that the page's security policy allows.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zorvan::app {

struct CspHash {
    enum class Kind { Script, Style };
    Kind kind;
    std::string text;  // one source expression, quotes included: 'sha256-...'
};

struct EmbeddedFile {
    std::string_view path;  // begins with "/"
    std::span<const std::uint8_t> compressed;
    std::size_t size;  // unpacked size
};

struct PageHashes {
    std::string_view page;
    std::vector<CspHash> hashes;
};

class AssetTable {
public:
    AssetTable(std::span<const EmbeddedFile> files, std::vector<CspHash> script_hashes,
               std::vector<PageHashes> page_hashes);

    // The file's unpacked bytes, decompressed anew on every call; none for an unknown path.
    std::optional<std::string> get(std::string_view path) const;

    // The page's own hashes followed by every script hash.
    std::vector<CspHash> csp_hashes(std::string_view page) const;

    std::span<const EmbeddedFile> files() const { return files_; }

private:
    std::span<const EmbeddedFile> files_;
    std::vector<CspHash> script_hashes_;
    std::vector<PageHashes> page_hashes_;
};

// The table generated from the page build.
const AssetTable& embedded_assets();

// Content type by file extension; none for a type the page does not use.
std::optional<std::string_view> content_type_for(std::string_view path);

// The request path the host serves for a request ("/" and "" mean the page).
std::string_view normalize_asset_path(std::string_view path);

}  // namespace zorvan::app
