/*
 * Runs the elevated helper: it checks the pipe name from the command line, builds the drive
 * document, opens the pipe and writes the whole document before closing it. Each failing stage has
 * its own exit code, and the checks run in this order so a bad name reads no drives and a missing
 * document opens no pipe.
 */
#include "app/startup/helper_mode.hpp"

#include "build_info.hpp"
#include "scanner/admin/admin_document.hpp"
#include "scanner/admin/helper_drives.hpp"
#include "scanner/sections/storage.hpp"

namespace zorvan::app {

bool is_valid_pipe_name(std::string_view name) {
    if (name.size() < 30 || name.size() > 93) return false;
    if (name.substr(0, kPipePrefix.size()) != kPipePrefix) return false;
    for (const char ch : name.substr(kPipePrefix.size())) {
        // Compared as unsigned bytes, so any non-ASCII byte fails the check.
        const auto c = static_cast<unsigned char>(ch);
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
        if (!ok) return false;
    }
    return true;
}

bool is_helper_mode(const std::vector<std::string>& args) { return args.size() > 1 && args[1] == kHelperSwitch; }

int run_helper_mode(const std::vector<std::string>& args,
                    const std::function<std::optional<std::string>()>& encode_document, HelperPipe& pipe) {
    if (args.size() < 3 || !is_valid_pipe_name(args[2])) return kExitHelperBadPipeName;
    const auto document = encode_document();
    if (!document) return kExitHelperEncodeFailed;
    if (!pipe.open(args[2])) return kExitHelperPipeFailed;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(document->data());
    std::size_t done = 0;
    while (done < document->size()) {
        std::size_t written = 0;
        const auto result = pipe.write({bytes + done, document->size() - done}, &written);
        // An interrupted write is retried from the same offset.
        if (result == HelperPipe::WriteResult::Interrupted) continue;
        // A write that reports success but took zero bytes also ends the helper, so the loop
        // cannot spin forever. For example, 10,000 bytes taken 4,096 at a time reach done 10,000
        // after three writes.
        if (result == HelperPipe::WriteResult::Failed || written == 0) {
            pipe.close();
            return kExitHelperPipeFailed;
        }
        done += written;
    }
    pipe.close();
    return kExitOk;
}

std::optional<std::string> encode_drive_document(win::Files& files) {
    return scanner::write_admin_smart(scanner::read_drive_health(files, {0, scanner::kDriveNumbers}));
}

}  // namespace zorvan::app
