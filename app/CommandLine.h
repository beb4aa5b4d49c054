#pragma once

#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace city::app {

// One option row: "--name VALUE" when `value` names the value, else a flag;
// an `optionalValue` is given only as "--name=VALUE".
struct Option {
    std::string name;
    std::string value;
    std::string help;
    bool optionalValue = false;
};

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What the parser found for one command.
class Arguments {
public:
    bool has(std::string_view option) const { return values_.count(std::string(option)) > 0; }
    std::optional<std::string> value(std::string_view option) const;
    const std::vector<std::string>& positional() const { return positional_; }

    // Typed reads; a malformed value is a usage error naming the option.
    std::optional<long> integer(std::string_view option, long min, long max) const;

private:
    friend class CommandLine;
    std::map<std::string, std::string> values_;
    std::vector<std::string> positional_;
};

// One command row; `run` returns the process exit code.
struct Command {
    std::string name;
    std::string summary;
    std::vector<Option> options;
    std::function<int(const Arguments&)> run;
    // Takes operands after the options (e.g. a script path); named in help.
    std::string operands;
};

// The program's whole command line as data: commands with their options, and
// options that every command accepts. Later features add rows, not parsing.
class CommandLine {
public:
    explicit CommandLine(std::string program) : program_(std::move(program)) {}

    void addGlobalOption(Option option) { globals_.push_back(std::move(option)); }
    // Closing paragraphs of the help (environment, files, exit statuses).
    void addNotes(std::string notes) { notes_ += std::move(notes); }
    void addCommand(Command command) { commands_.push_back(std::move(command)); }

    // Picks the command (nullptr when only global options were given) and
    // reads its options. Throws UsageError.
    const Command* parse(const std::vector<std::string>& args, Arguments& out) const;
    std::string help() const;
    const std::vector<Command>& commands() const { return commands_; }

private:
    const Option* findOption(const Command* command, std::string_view name) const;

    std::string program_;
    std::vector<Option> globals_;
    std::vector<Command> commands_;
    std::string notes_;
};

}  // namespace city::app
