/*
 * Keeps a mutex-guarded table of handles to opened devices. `create_file` offers the path to each
 * opener in order and stores the first claimant's device. Read, write and control requests fetch a
 * shared reference under the lock, then call the device without holding it. `close_handle` removes
 * the entry, and the device is released once the last in-flight request drops its reference.
 */
#include "platform/linux/linux_files.hpp"

namespace zorvan::win::linux_backend {

Handle LinuxFiles::create_file(const char16_t* name, std::uint32_t desired_access, std::uint32_t share_mode,
                               std::uint32_t creation_disposition, std::uint32_t flags_and_attributes) {
    // A null name becomes an empty path and goes through the same openers.
    const std::u16string_view path = name != nullptr ? std::u16string_view(name) : u"";
    // The order of `openers_` decides which opener gets a path that more than one would claim.
    for (const auto& opener : openers_) {
        if (!opener->claims(path)) continue;
        // Opening reads files: no lock is held meanwhile.
        auto opened =
            opener->open(root_, {path, desired_access, share_mode, creation_disposition, flags_and_attributes});
        // A claiming opener's failure ends the search; later openers are not tried.
        if (!opened) {
            set_last_error(opened.error());
            return kInvalidHandle;
        }
        std::lock_guard lock(mutex_);
        // Shared ownership lets `find` hand out copies that outlive the table entry.
        return handles_.open(HandleKind::File, std::shared_ptr<OpenedDevice>(std::move(opened).value()));
    }
    // No opener claimed the path.
    set_last_error(kErrorFileNotFound);
    return kInvalidHandle;
}

std::shared_ptr<OpenedDevice> LinuxFiles::find(Handle handle) const {
    std::lock_guard lock(mutex_);
    const auto* device = handles_.find(handle, HandleKind::File);
    if (device == nullptr) {
        set_last_error(kErrorInvalidHandle);
        return nullptr;
    }
    return *device;
}

bool LinuxFiles::device_io_control(Handle device, std::uint32_t control_code, std::span<const std::uint8_t> input,
                                   std::span<std::uint8_t> output, std::uint32_t* bytes_returned) {
    std::uint32_t returned = 0;
    const auto opened = find(device);
    // A null device short-circuits to false with the error `find` has already set.
    const bool ok = opened != nullptr && opened->device_io_control(control_code, input, output, &returned);
    // The count is reported even on failure, and is 0 when the handle lookup failed.
    if (bytes_returned) *bytes_returned = returned;
    return ok;
}

bool LinuxFiles::read_file(Handle file, std::span<std::uint8_t> buffer, std::uint32_t* bytes_read) {
    std::uint32_t done = 0;
    const auto opened = find(file);
    const bool ok = opened != nullptr && opened->read(buffer, &done);
    if (bytes_read) *bytes_read = done;
    return ok;
}

bool LinuxFiles::write_file(Handle file, std::span<const std::uint8_t> data, std::uint32_t* bytes_written) {
    std::uint32_t done = 0;
    const auto opened = find(file);
    const bool ok = opened != nullptr && opened->write(data, &done);
    if (bytes_written) *bytes_written = done;
    return ok;
}

bool LinuxFiles::close_handle(Handle file) {
    // Locals are destroyed in reverse order, so this must stay declared above the lock guard.
    std::shared_ptr<OpenedDevice> closing;  // destroyed after the lock is let go
    std::lock_guard lock(mutex_);
    auto* device = handles_.find(file, HandleKind::File);
    if (device == nullptr) {
        set_last_error(kErrorInvalidHandle);
        return false;
    }
    // Moving the device out first means the table's close does not destroy it while the lock is
    // held.
    closing = std::move(*device);
    handles_.close(file, HandleKind::File);
    return true;
}

// A snapshot taken under the lock.
OpenHandles LinuxFiles::open_handles() const {
    std::lock_guard lock(mutex_);
    return handles_.open_handles();
}

}  // namespace zorvan::win::linux_backend
