#pragma once
// The process token: its elevation answered, each open recorded, failures on demand.
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

#include "platform/handle_table.hpp"
#include "platform/win.hpp"

namespace zorvan::win::fake {

class FakeProcessToken final : public ProcessToken {
public:
    std::uint32_t elevation = 0;    // the TokenElevation value answered
    std::uint32_t open_error = 0;   // OpenProcessToken fails with this
    std::uint32_t query_error = 0;  // GetTokenInformation fails with this
    OpenHandles open_handles() const;
    // The access asked for by each open_process_token call, failed ones included.
    std::vector<std::uint32_t> open_accesses() const;

    bool open_process_token(std::uint32_t access, Handle* token) override;
    bool get_token_information(Handle token, std::uint32_t info_class, std::span<std::uint8_t> buffer,
                               std::uint32_t* return_length) override;
    bool close_token(Handle token) override;

private:
    mutable std::mutex mutex_;
    HandleTable<> open_;
    std::vector<std::uint32_t> accesses_;
};

}  // namespace zorvan::win::fake
