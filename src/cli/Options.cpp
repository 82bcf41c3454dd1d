// The one option table of every command: parsing, errors and help.
#include <algorithm>
#include <cstdio>
#include <string>

#include "cli/Commands.h"
#include "cli/Text.h"

namespace qx::cli {
namespace {

// This option sits in no command's table. printCommandHelp adds it so every help lists -h, and
// parseArgs catches --help and -h before it looks in the table.
const Option kHelpOption = {"help", 'h', nullptr, "show this help and exit"};

// An exact name match; the first entry with that name wins.
const Option* findLong(const Command& c, const std::string& name) {
    for (const Option& o : c.options)
        if (name == o.name) return &o;
    return nullptr;
}

// A letter of 0 means the option has no short form, so such entries are skipped.
const Option* findShort(const Command& c, char letter) {
    for (const Option& o : c.options)
        if (o.letter && o.letter == letter) return &o;
    return nullptr;
}

std::string shown(const Option& o) {
    return std::string("--") + o.name;
}

// The synopsis wraps with continuation lines aligned under its first word. For example, "usage:
// qxr set " is 15 characters, so both indents are 15.
std::string usageLine(const Command& command) {
    const std::string head = std::string("usage: qxr ") + command.name + " ";
    return head + wrapText(command.synopsis, head.size(), head.size());
}

}  // namespace

// A linear search over the parsed pairs. A repeatable option has one pair for each time it was
// given.
bool Args::has(const std::string& name) const {
    return std::any_of(options.begin(), options.end(),
                       [&](const auto& o) { return o.first == name; });
}

// Returns the first value given. An empty result means the option is absent or takes no value,
// because parseArgs refuses empty values for options that take one.
std::string Args::value(const std::string& name) const {
    for (const auto& o : options)
        if (o.first == name) return o.second;
    return {};
}

ParseResult parseArgs(const Command& command, const std::vector<std::string>& words, Args& args,
                      std::string& error) {
    // First pass: help anywhere before "--" wins over any error, so "qxr set -x --help" shows
    // help, not "unknown option". In that case args is left as it was.
    for (const std::string& w : words) {
        if (w == "--") break;
        if (w == "--help" || w == "-h") return kHelpAsked;
    }
    args = {};
    bool optionsEnd = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        // A lone "-" or any word not starting with '-' is an operand, and after "--" every word
        // is.
        if (optionsEnd || w.size() < 2 || w[0] != '-') {
            args.operands.push_back(w);
            continue;
        }
        if (w == "--") {
            optionsEnd = true;
            continue;
        }
        const Option* option = nullptr;
        std::string given, value;
        bool inlineValue = false;
        // Long form: "--name=value" splits at the first '=', so the value may itself contain '='.
        // Without '=', the value, if any, comes from the next word.
        if (w[1] == '-') {
            const std::size_t eq = w.find('=');
            given = w.substr(0, eq);
            option = findLong(command, given.substr(2));
            if (eq != std::string::npos) {
                value = w.substr(eq + 1);
                inlineValue = true;
            }
        } else {
            // Short form: everything after the letter is the value. So "-jx" reads as -j with
            // value "x", and is refused if -j takes no value.
            given = w.substr(0, 2);
            option = findShort(command, w[1]);
            if (w.size() > 2) {
                value = w.substr(2);
                inlineValue = true;
            }
        }
        if (!option) {
            error = "unknown option '" + given + "'";
            return kBadCommandLine;
        }
        if (args.has(option->name) && !option->repeatable) {
            error = "option '" + shown(*option) + "' given more than once";
            return kBadCommandLine;
        }
        if (!option->value) {
            if (inlineValue) {
                error = "option '" + given + "' takes no value";
                return kBadCommandLine;
            }
        } else if (!inlineValue) {
            if (i + 1 >= words.size()) {
                error = "option '" + given + "' needs a value " + option->value;
                return kBadCommandLine;
            }
            value = words[++i];
        }
        // An empty value is refused in both spellings, "--output=" and "--output ''".
        if (option->value && value.empty()) {
            error = "option '" + given + "' needs a value " + option->value;
            return kBadCommandLine;
        }
        args.options.emplace_back(option->name, value);
    }
    // Required options are checked only after every word is parsed, so their position on the line
    // does not matter.
    for (const Option& o : command.options) {
        if (o.required && !args.has(o.name)) {
            error = "missing " + shown(o);
            if (o.letter) error += std::string(" (-") + o.letter + ")";
            if (o.value) error += std::string(" ") + o.value;
            return kBadCommandLine;
        }
    }
    const int n = int(args.operands.size());
    if (n < command.minOperands) {
        error = std::string("missing ") + (command.operand ? command.operand : "argument");
        return kBadCommandLine;
    }
    // The first extra operand is named. For example, with maxOperands 2 and three operands, the
    // one at index 2 is reported.
    if (n > command.maxOperands) {
        error = "unexpected argument '" + args.operands[std::size_t(command.maxOperands)] + "'";
        return kBadCommandLine;
    }
    return kParsed;
}

void printCommandHelp(std::FILE* out, const Command& command) {
    std::fprintf(out, "%s\n\n", usageLine(command).c_str());
    std::fprintf(out, "%s\n", wrapText(command.summary, 0, 0).c_str());

    std::vector<const Option*> options;
    for (const Option& o : command.options)
        options.push_back(&o);
    options.push_back(&kHelpOption);
    std::vector<std::string> heads;
    std::size_t headWidth = 0;
    for (const Option* o : options) {
        // Options without a letter get four spaces of padding, so their long names line up with
        // those after "-x, ".
        std::string head = o->letter ? std::string("-") + o->letter + ", " : "    ";
        head += shown(*o);
        if (o->value) head += std::string(" ") + o->value;
        headWidth = std::max(headWidth, head.size());
        heads.push_back(head);
    }
    std::fprintf(out, "\noptions:\n");
    // The indent is two leading spaces, the widest head and a two-space gap, so wrapped help lines
    // continue under the first one.
    const std::size_t indent = 2 + headWidth + 2;
    for (std::size_t i = 0; i < options.size(); ++i) {
        std::string help = options[i]->help;
        if (options[i]->required) help += " (required)";
        std::fprintf(out, "  %-*s  %s\n", int(headWidth), heads[i].c_str(),
                     wrapText(help, indent, indent).c_str());
    }
    if (command.moreHelp) {
        std::fprintf(out, "\n");
        command.moreHelp(out);
    }
}

// Writes to standard error and returns kExitUsage, which callers return as their exit code.
int usageError(const Command& command, const std::string& error) {
    std::fprintf(stderr, "qxr %s: %s\n%s\n(qxr %s --help tells more)\n", command.name,
                 error.c_str(), usageLine(command).c_str(), command.name);
    return kExitUsage;
}

}  // namespace qx::cli
