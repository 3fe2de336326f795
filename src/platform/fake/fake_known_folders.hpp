#pragma once
// The user's local application data folder.
#include <optional>
#include <string>

#include "platform/win.hpp"

namespace zorvan::win::fake {

class FakeKnownFolders final : public KnownFolders {
public:
    std::optional<std::u16string> local_app_data_path = u"C:\\Users\\user\\AppData\\Local";
    std::optional<std::u16string> local_app_data() override;
};

}  // namespace zorvan::win::fake
