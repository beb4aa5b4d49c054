/*
 * Turns a program's argument list into a chosen command and its option texts, and prints the help
 * from the same option and command rows. parse() takes the command from the first argument, looks
 * up each option through findOption() and stores raw text in Arguments. Numbers are checked only
 * when a command later asks for them through integer(), which reports trouble with the same
 * UsageError. A row added to the tables therefore changes both what is accepted and what the help
 * shows.
 */
#include "CommandLine.h"

#include <algorithm>
#include <charconv>
#include <sstream>

namespace city::app {

std::optional<std::string> Arguments::value(std::string_view option) const {
    auto it = values_.find(std::string(option));
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

// An absent option gives nullopt, while one given without text throws, since from_chars finds no
// digits in it. The end check refuses "12x", and from_chars takes neither leading spaces nor a
// plus sign.
std::optional<long> Arguments::integer(std::string_view option, long min, long max) const {
    auto text = value(option);
    if (!text) return std::nullopt;
    long number = 0;
    auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), number);
    if (error != std::errc() || end != text->data() + text->size() || number < min ||
        number > max) {
        throw UsageError("--" + std::string(option) + " expects a whole number from " +
                         std::to_string(min) + " to " + std::to_string(max) + ", not '" + *text +
                         "'");
    }
    return number;
}

// The command's own rows are searched first, so they win over a global option of the same name.
// The pointer leads into the vectors and holds only until a row is added.
const Option* CommandLine::findOption(const Command* command, std::string_view name) const {
    auto match = [&](const Option& o) { return o.name == name; };
    if (command) {
        auto it = std::find_if(command->options.begin(), command->options.end(), match);
        if (it != command->options.end()) return &*it;
    }
    auto it = std::find_if(globals_.begin(), globals_.end(), match);
    return it == globals_.end() ? nullptr : &*it;
}

const Command* CommandLine::parse(const std::vector<std::string>& args, Arguments& out) const {
    const Command* command = nullptr;
    size_t i = 0;
    // A command is recognised only as the first argument. After a leading option it stays null:
    // only global options match and a bare word is refused.
    if (!args.empty() && args[0].rfind("-", 0) != 0) {
        auto it = std::find_if(commands_.begin(), commands_.end(),
                               [&](const Command& c) { return c.name == args[0]; });
        if (it == commands_.end()) throw UsageError("unknown command '" + args[0] + "'");
        command = &*it;
        i = 1;
    }
    for (; i < args.size(); ++i) {
        // Once an operand has been read, "-h" is left alone, so it reaches the script as its own
        // argument.
        const std::string& arg =
            args[i] == "-h" && out.positional_.empty() ? std::string("--help") : args[i];
        if (arg.rfind("--", 0) != 0 || !out.positional_.empty()) {
            if (!command || command->operands.empty())
                throw UsageError("unexpected argument '" + arg + "'");
            // Everything after the first operand is the operands' (a script's arguments).
            out.positional_.push_back(arg);
            continue;
        }
        std::string name = arg.substr(2);
        std::optional<std::string> inlineValue;
        // Only the first '=' splits, so "--out=a=b" gives the name "out" and the value "a=b".
        if (auto eq = name.find('='); eq != std::string::npos) {
            inlineValue = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        const Option* option = findOption(command, name);
        if (!option) {
            throw UsageError("unknown option '--" + name + "'" +
                             (command ? " for '" + command->name + "'" : ""));
        }
        // A bare "--name" stores empty text and leaves the next argument unread; only "=" can
        // supply the value here.
        if (option->optionalValue) {
            out.values_[name] = inlineValue.value_or("");
        } else if (option->value.empty()) {
            if (inlineValue) throw UsageError("--" + name + " takes no value");
            // The empty entry is what makes has() true for a flag.
            out.values_[name] = "";
        } else if (inlineValue) {
            out.values_[name] = *inlineValue;
        } else if (i + 1 < args.size()) {
            // The next argument is consumed whatever it looks like, even with leading dashes. A
            // repeated option keeps its last value.
            out.values_[name] = args[++i];
        } else {
            throw UsageError("--" + name + " needs a value (" + option->value + ")");
        }
    }
    return command;
}

namespace {

constexpr std::size_t kHelpWidth = 80;
constexpr std::size_t kLeftColumn = 24;

// "  <left>   <text>": the text starts after the left column and wraps at the
// help's width, its further lines starting under its first.
void writeRow(std::ostringstream& out, const std::string& indent, const std::string& left,
              const std::string& text) {
    std::string line = indent + left;
    // With "--frames N", 10 characters, 14 spaces follow. A left part of 24 or more gets a single
    // space, and its wrapped lines move right with it.
    line += std::string(left.size() < kLeftColumn ? kLeftColumn - left.size() : 1, ' ');
    const std::size_t column = line.size();
    bool first = true;
    std::istringstream words(text);
    for (std::string word; words >> word;) {
        // A word too long for the width is never split: it is the first on its line, where this
        // test is skipped.
        if (!first && line.size() + 1 + word.size() > kHelpWidth) {
            out << line << "\n";
            line = std::string(column, ' ');
            first = true;
        }
        line += (first ? "" : " ") + word;
        first = false;
    }
    out << line << "\n";
}

// The three shapes match what parse() accepts: "--name[=VALUE]", "--name VALUE" and plain
// "--name".
void writeOption(std::ostringstream& out, const std::string& indent, const Option& option) {
    std::string left = "--" + option.name;
    if (option.optionalValue) {
        left += "[=" + option.value + "]";
    } else if (!option.value.empty()) {
        left += " " + option.value;
    }
    writeRow(out, indent, left, option.help);
}

}  // namespace

std::string CommandLine::help() const {
    std::ostringstream out;
    out << "usage: " << program_ << " <command> [options]\n\ncommands:\n";
    for (const Command& command : commands_) {
        std::string left = command.name + (command.operands.empty() ? "" : " " + command.operands);
        writeRow(out, "  ", left, command.summary);
        for (const Option& option : command.options)
            writeOption(out, "    ", option);
    }
    if (!globals_.empty()) {
        out << "\noptions for every command:\n";
        for (const Option& option : globals_)
            writeOption(out, "  ", option);
    }
    // The notes go out as they were added, with no line breaks supplied between or after them.
    out << notes_;
    return out.str();
}

}  // namespace city::app
