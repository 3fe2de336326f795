#pragma once
// Scripted devices for CreateFileW / DeviceIoControl / ReadFile / WriteFile: one table of replies
// per path and control code, every open and request recorded, open handles counted so a test can
// assert that each one was closed.
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/handle_table.hpp"
#include "platform/win.hpp"

namespace zorvan::win::fake {

// What one DeviceIoControl answers: success with bytes (cut to the output buffer when longer,
// as a buffered driver does), or failure with a Windows code.
struct IoctlReply {
    std::uint32_t error = 0;
    std::vector<std::uint8_t> bytes;
};
using IoctlHandler = std::function<IoctlReply(std::span<const std::uint8_t> input)>;

struct FakeFileDevice {
    std::uint32_t open_error = 0;  // CreateFileW fails with this when not 0
    // CreateFileW asking for read or write access fails with this when not 0; an open with
    // access 0 (a drive opened only to be described) still succeeds.
    std::uint32_t access_error = 0;
    std::map<std::uint32_t, IoctlHandler> handlers;  // other control codes: ERROR_INVALID_FUNCTION
    std::vector<std::uint8_t> read_data;             // consumed by read_file
    std::uint32_t write_error = 0;
    std::vector<std::uint8_t> written;  // what write_file received

    FakeFileDevice& reply(std::uint32_t code, std::vector<std::uint8_t> bytes);
    FakeFileDevice& fail(std::uint32_t code, std::uint32_t error);
    FakeFileDevice& on(std::uint32_t code, IoctlHandler handler);
};

struct OpenRecord {
    std::u16string path;
    std::uint32_t access = 0;
    std::uint32_t share = 0;
    std::uint32_t disposition = 0;
    std::uint32_t flags = 0;
};

struct IoctlRecord {
    std::u16string path;
    std::uint32_t access = 0;  // the desired access of the open that gave the handle
    std::uint32_t code = 0;
    std::vector<std::uint8_t> input;
    std::size_t output_size = 0;
};

class FakeFiles final : public Files {
public:
    // Paths are matched without regard to ASCII case; an unknown path fails with 2.
    FakeFileDevice& add_device(std::string_view path);
    std::vector<OpenRecord> opens() const;
    std::vector<IoctlRecord> ioctls() const;
    std::vector<std::uint8_t> written(std::string_view path) const;
    OpenHandles open_handles() const;

    Handle create_file(const char16_t* name, std::uint32_t desired_access, std::uint32_t share_mode,
                       std::uint32_t creation_disposition, std::uint32_t flags_and_attributes) override;
    bool device_io_control(Handle device, std::uint32_t control_code, std::span<const std::uint8_t> input,
                           std::span<std::uint8_t> output, std::uint32_t* bytes_returned) override;
    bool read_file(Handle file, std::span<std::uint8_t> buffer, std::uint32_t* bytes_read) override;
    bool write_file(Handle file, std::span<const std::uint8_t> data, std::uint32_t* bytes_written) override;
    bool close_handle(Handle file) override;

private:
    struct OpenFile {
        std::u16string path;  // lower case
        std::uint32_t access = 0;
    };
    FakeFileDevice* device_for(Handle h, OpenFile* opened);

    mutable std::mutex mutex_;
    std::map<std::u16string, FakeFileDevice> devices_;  // by lower-case path
    HandleTable<OpenFile> handles_;
    std::vector<OpenRecord> opens_;
    std::vector<IoctlRecord> ioctls_;
};

}  // namespace zorvan::win::fake
