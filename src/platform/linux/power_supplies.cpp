/*
 * Lists the kernel's power supply entries under a SysRoot and reads their attributes as trimmed
 * text or whole numbers. list_power_supplies reads each entry's type and scope once, and the two
 * classifiers decide on those stored fields alone. supply_text and supply_number read any other
 * attribute on demand from the entry's dir.
 */
#include "platform/linux/power_supplies.hpp"

#include <charconv>

namespace zorvan::win::linux_backend {

namespace {
constexpr std::string_view kClass = "/sys/class/power_supply";
}  // namespace

std::vector<PowerSupply> list_power_supplies(const SysRoot& root) {
    std::vector<PowerSupply> out;
    auto names = root.list(kClass);
    // A missing or unreadable class folder gives an empty list, not an error.
    if (!names) return out;
    for (auto& name : *names) {
        PowerSupply supply{name, std::string(kClass) + "/" + name, {}, {}};
        // A missing or empty attribute becomes "", which matches no type here; an empty scope
        // counts as not "Device".
        supply.type = supply_text(root, supply, "type").value_or("");
        supply.scope = supply_text(root, supply, "scope").value_or("");
        out.push_back(std::move(supply));
    }
    return out;
}

bool is_system_battery(const PowerSupply& supply) { return supply.type == "Battery" && supply.scope != "Device"; }

bool is_external_power(const PowerSupply& supply) {
    // Any type beginning with "USB" counts, so a USB-prefixed type with a suffix passes too.
    return supply.scope != "Device" && (supply.type == "Mains" || supply.type.starts_with("USB"));
}

std::optional<std::string> supply_text(const SysRoot& root, const PowerSupply& supply, std::string_view attribute) {
    auto text = root.read_text(supply.dir + "/" + std::string(attribute));
    // read_text has already trimmed white space, so a file holding only blanks also counts as
    // missing.
    if (!text || text->empty()) return std::nullopt;
    return std::move(*text);
}

std::optional<std::int64_t> supply_number(const SysRoot& root, const PowerSupply& supply, std::string_view attribute) {
    const auto text = supply_text(root, supply, attribute);
    if (!text) return std::nullopt;
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
    // The whole text must be the number: "12000" gives 12000, "-5" gives -5, "12 mV" or a value
    // past int64 range gives none.
    if (ec != std::errc() || end != text->data() + text->size()) return std::nullopt;
    return value;
}

}  // namespace zorvan::win::linux_backend
