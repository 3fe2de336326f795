/*
 * Keeps commands in a map ordered by name with a transparent comparison, so lookups by string_view
 * need no copy and names() lists them in sorted order.
 */
#include "app/dispatch/command_table.hpp"

namespace zorvan::app {

bool CommandTable::add(std::string name, CommandMode mode, CommandBody body) {
    if (specs_.contains(name)) return false;
    // The name is copied into the spec before the original is moved into the key.
    CommandSpec spec{name, mode, std::move(body)};
    specs_.emplace(std::move(name), std::move(spec));
    return true;
}

const CommandSpec* CommandTable::find(std::string_view name) const {
    const auto it = specs_.find(name);
    return it == specs_.end() ? nullptr : &it->second;
}

std::vector<std::string> CommandTable::names() const {
    std::vector<std::string> out;
    for (const auto& [name, spec] : specs_) out.push_back(name);
    return out;
}

}  // namespace zorvan::app
