/*
 * Scripts file devices for tests. add_device registers a FakeFileDevice under its lower-cased
 * path, and that device's fields and handlers decide how each open, control request, read and
 * write answers. create_file records every attempt, then issues a handle that remembers the
 * lower-cased path and access; later calls map the handle back to its device through device_for.
 * The record accessors return copies, so a test can inspect them after the code under test runs.
 * One mutex guards all state.
 */
#include "platform/fake/fake_files.hpp"

#include <algorithm>

#include "base/text.hpp"
#include "platform/buffer_reply.hpp"

namespace zorvan::win::fake {

// The handler ignores its input and answers with a copy of the bytes on each call. Returning *this
// lets a test chain reply, fail and on.
FakeFileDevice& FakeFileDevice::reply(std::uint32_t code, std::vector<std::uint8_t> bytes) {
    handlers[code] = [bytes = std::move(bytes)](std::span<const std::uint8_t>) { return IoctlReply{0, bytes}; };
    return *this;
}

FakeFileDevice& FakeFileDevice::fail(std::uint32_t code, std::uint32_t error) {
    handlers[code] = [error](std::span<const std::uint8_t>) { return IoctlReply{error, {}}; };
    return *this;
}

FakeFileDevice& FakeFileDevice::on(std::uint32_t code, IoctlHandler handler) {
    handlers[code] = std::move(handler);
    return *this;
}

FakeFileDevice& FakeFiles::add_device(std::string_view path) {
    std::lock_guard lock(mutex_);
    // operator[] creates the device on first use and returns the same one for the path in any
    // ASCII case. std::map keeps the reference valid as other devices are added.
    return devices_[base::ascii_lower(base::to_utf16(path))];
}

std::vector<OpenRecord> FakeFiles::opens() const {
    std::lock_guard lock(mutex_);
    return opens_;
}

std::vector<IoctlRecord> FakeFiles::ioctls() const {
    std::lock_guard lock(mutex_);
    return ioctls_;
}

std::vector<std::uint8_t> FakeFiles::written(std::string_view path) const {
    std::lock_guard lock(mutex_);
    auto it = devices_.find(base::ascii_lower(base::to_utf16(path)));
    // A path never added gives an empty result rather than an error.
    return it == devices_.end() ? std::vector<std::uint8_t>{} : it->second.written;
}

OpenHandles FakeFiles::open_handles() const {
    std::lock_guard lock(mutex_);
    return handles_.open_handles();
}

Handle FakeFiles::create_file(const char16_t* name, std::uint32_t desired_access, std::uint32_t share_mode,
                              std::uint32_t creation_disposition, std::uint32_t flags_and_attributes) {
    std::lock_guard lock(mutex_);
    std::u16string path = name ? std::u16string(name) : std::u16string();
    // The open is recorded before any check, so failed opens appear in opens() too. A null name is
    // recorded as an empty path.
    opens_.push_back({path, desired_access, share_mode, creation_disposition, flags_and_attributes});
    auto it = devices_.find(base::ascii_lower(path));
    if (it == devices_.end()) {
        set_last_error(kErrorFileNotFound);
        return kInvalidHandle;
    }
    if (it->second.open_error != 0) {
        set_last_error(it->second.open_error);
        return kInvalidHandle;
    }
    // Only read or write access trips access_error. For example, desired_access 0 still opens a
    // device whose access_error is set.
    if (it->second.access_error != 0 && (desired_access & (kGenericRead | kGenericWrite)) != 0) {
        set_last_error(it->second.access_error);
        return kInvalidHandle;
    }
    return handles_.open(HandleKind::File, OpenFile{base::ascii_lower(path), desired_access});
}

FakeFileDevice* FakeFiles::device_for(Handle h, OpenFile* opened) {
    const OpenFile* found = handles_.find(h, HandleKind::File);
    if (found == nullptr) {
        set_last_error(kErrorInvalidHandle);
        return nullptr;
    }
    *opened = *found;
    // The stored path matched a device at open time, so this lookup finds that device.
    return &devices_[found->path];
}

bool FakeFiles::device_io_control(Handle device, std::uint32_t control_code, std::span<const std::uint8_t> input,
                                  std::span<std::uint8_t> output, std::uint32_t* bytes_returned) {
    IoctlHandler handler;
    std::vector<std::uint8_t> in(input.begin(), input.end());  // input and output may share bytes
    {
        std::lock_guard lock(mutex_);
        OpenFile opened;
        FakeFileDevice* dev = device_for(device, &opened);
        if (dev == nullptr) return false;
        // The request is recorded before its handler is looked up, so requests with unscripted
        // codes still appear in ioctls().
        ioctls_.push_back({opened.path, opened.access, control_code, in, output.size()});
        auto it = dev->handlers.find(control_code);
        if (it == dev->handlers.end()) {
            set_last_error(kErrorInvalidFunction);
            return false;
        }
        // The handler is copied out so it runs after the lock is released. A handler can therefore
        // call back into this object without deadlocking.
        handler = it->second;
    }
    IoctlReply reply = handler(in);
    if (reply.error != 0) {
        if (bytes_returned) *bytes_returned = 0;
        set_last_error(reply.error);
        return false;
    }
    // Longer replies are cut to the output span. For example, 10 reply bytes into a 4-byte output
    // report 4 bytes.
    const std::uint32_t n = reply_cut(reply.bytes, output);
    if (bytes_returned) *bytes_returned = n;
    return true;
}

bool FakeFiles::read_file(Handle file, std::span<std::uint8_t> buffer, std::uint32_t* bytes_read) {
    std::lock_guard lock(mutex_);
    OpenFile opened;
    FakeFileDevice* dev = device_for(file, &opened);
    if (dev == nullptr) return false;
    const std::uint32_t n = reply_cut(dev->read_data, buffer);
    // Consumed bytes are removed, so successive reads walk through read_data. For example, 6 bytes
    // read through a 4-byte buffer come back as 4 bytes, then 2.
    dev->read_data.erase(dev->read_data.begin(), dev->read_data.begin() + n);
    if (bytes_read) *bytes_read = n;
    return true;
}

bool FakeFiles::write_file(Handle file, std::span<const std::uint8_t> data, std::uint32_t* bytes_written) {
    std::lock_guard lock(mutex_);
    OpenFile opened;
    FakeFileDevice* dev = device_for(file, &opened);
    if (dev == nullptr) return false;
    if (dev->write_error != 0) {
        if (bytes_written) *bytes_written = 0;
        set_last_error(dev->write_error);
        return false;
    }
    // Writes through every handle to this device append to the same vector, in call order.
    dev->written.insert(dev->written.end(), data.begin(), data.end());
    if (bytes_written) *bytes_written = static_cast<std::uint32_t>(data.size());
    return true;
}

bool FakeFiles::close_handle(Handle file) {
    std::lock_guard lock(mutex_);
    // Only handles of kind File close here; any other handle fails as invalid.
    if (!handles_.close(file, HandleKind::File)) {
        set_last_error(kErrorInvalidHandle);
        return false;
    }
    return true;
}

}  // namespace zorvan::win::fake
