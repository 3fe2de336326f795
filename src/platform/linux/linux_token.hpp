#pragma once
// The process token of the Linux backend: elevated means the effective user is root.
#include <mutex>

#include "platform/handle_table.hpp"
#include "platform/win.hpp"

namespace zorvan::win::linux_backend {

class LinuxProcessToken final : public ProcessToken {
public:
    bool open_process_token(std::uint32_t access, Handle* token) override;
    // TokenElevation: elevated when the effective user is root.
    bool get_token_information(Handle token, std::uint32_t info_class, std::span<std::uint8_t> buffer,
                               std::uint32_t* return_length) override;
    bool close_token(Handle token) override;
    OpenHandles open_handles() const;

private:
    mutable std::mutex mutex_;
    HandleTable<> open_;
};

}  // namespace zorvan::win::linux_backend
