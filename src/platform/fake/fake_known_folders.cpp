/*
 * Returns whatever local_app_data_path holds, including none.
 */
#include "platform/fake/fake_known_folders.hpp"

#include <optional>
#include <string>

namespace zorvan::win::fake {

std::optional<std::u16string> FakeKnownFolders::local_app_data() { return local_app_data_path; }

}  // namespace zorvan::win::fake
