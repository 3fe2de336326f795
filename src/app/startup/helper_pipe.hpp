#pragma once
// The helper's end of the pipe on the platform's file calls: the pipe is opened by its name as
// an existing file for writing, written whole and closed without a flush.
#include "app/startup/helper_mode.hpp"
#include "platform/win.hpp"

namespace zorvan::app {

class PlatformHelperPipe : public HelperPipe {
public:
    explicit PlatformHelperPipe(win::Files& files) : files_(files) {}
    bool open(const std::string& name) override;
    WriteResult write(std::span<const std::uint8_t> bytes, std::size_t* written) override;
    void close() override;

private:
    win::Files& files_;
    win::Handle handle_ = win::kInvalidHandle;
};

}  // namespace zorvan::app
