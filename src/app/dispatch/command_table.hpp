#pragma once
// The commands the dispatcher knows: name, where it runs and its body. Each group of commands
// has a register function that adds its entries (see commands/command_registry.hpp); a name
// that is not in the table is answered as unknown.
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "app/dispatch/answer.hpp"
#include "app/dispatch/invocation.hpp"

namespace zorvan::app {

enum class CommandMode {
    Inline,  // runs on the thread that delivered the call, answered before the dispatcher returns
    Task,    // runs as a task on the runtime, answered when it ends
};

using CommandBody = std::function<Answer(Invocation&)>;

struct CommandSpec {
    std::string name;
    CommandMode mode = CommandMode::Inline;
    CommandBody body;
};

class CommandTable {
public:
    // False (and nothing changes) when the name is already taken.
    bool add(std::string name, CommandMode mode, CommandBody body);
    // Exact, case-sensitive, whole-name comparison.
    const CommandSpec* find(std::string_view name) const;
    std::vector<std::string> names() const;

private:
    std::map<std::string, CommandSpec, std::less<>> specs_;
};

}  // namespace zorvan::app
