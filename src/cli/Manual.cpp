// The manual page and the bash completion of qxr, both written from the
// option table, so that a command or option added there shows in both.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cli/Commands.h"
#include "common/Paths.h"
#include "image/MemoryMap.h"

namespace qx::cli {
namespace {

// Text as roff shows it literally: backslashes and dashes escaped, a line
// never starting with a control character.
std::string roff(std::string_view text) {
    std::string out;
    bool lineStart = true;
    for (char c : text) {
        // A dot or apostrophe opening a line would start a roff request, so \& goes before it. '-'
        // becomes \- so that it prints as a minus, and a backslash becomes \e: ".x-y" turns into
        // "\&.x\-y".
        if (lineStart && (c == '.' || c == '\'')) out += "\\&";
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
        // The next character opens a line only right after a newline; the text's very first
        // character counts as a line start too.
        lineStart = c == '\n';
    }
    return out;
}

// What a moreHelp function prints, as a string.
std::string moreHelpText(void (*moreHelp)(std::FILE*)) {
    char* data = nullptr;
    std::size_t size = 0;
    // open_memstream collects the writes in a growing heap buffer. fclose settles data and size,
    // so the string is taken only afterwards, and the buffer is then freed. If the stream cannot
    // be opened, the help text is empty.
    std::FILE* out = open_memstream(&data, &size);
    if (!out) return {};
    moreHelp(out);
    std::fclose(out);
    std::string text(data, size);
    std::free(data);
    return text;
}

std::string optionHead(const Option& o) {
    std::string head;
    // Letter 'o', name "overlay" and value "FILE" give \fB\-o\fR, \fB\-\-overlay\fR \fIFILE\fR:
    // the option forms are bold and the value italic.
    if (o.letter) head += std::string("\\fB\\-") + o.letter + "\\fR, ";
    head += std::string("\\fB\\-\\-") + roff(o.name) + "\\fR";
    if (o.value) head += std::string(" \\fI") + roff(o.value) + "\\fR";
    return head;
}

std::string modelNames() {
    std::string names;
    // Short names of every model kind, separated by single blanks, for the --model completion
    // list.
    for (ModelKind k : allModelKinds())
        names += std::string(names.empty() ? "" : " ") + kindShortName(k);
    return names;
}

bool takesFile(const char* value) {
    const std::string_view v = value ? value : "";
    // Only these value names get file-name completion in the bash script; a null value, meaning an
    // option without an argument, counts as empty and takes no file.
    return v == "FILE" || v == "OUT" || v == "REF" || v == "PATH" || v == "PLAN.csv";
}

}  // namespace

void printManualPage(std::FILE* out) {
    // The version goes through roff, as it lands inside the quoted .TH argument.
    std::fprintf(out,
                 ".\\\" Written by qxr --manual-page from its option table.\n"
                 ".TH QXR 1 \"\" \"qxr %s\" \"User Commands\"\n"
                 ".SH NAME\n"
                 "qxr \\- programming tool for the QX\\-R4410 radio family\n"
                 ".SH SYNOPSIS\n"
                 ".B qxr\n.I COMMAND\n[\\fIARGS\\fR]\n.br\n"
                 ".B qxr\n.I COMMAND\n\\fB\\-\\-help\\fR\n.br\n"
                 ".B qxr\n\\fB\\-\\-help\\fR | \\fB\\-\\-version\\fR | \\fB\\-\\-manual\\-page\\fR "
                 "| \\fB\\-\\-bash\\-completion\\fR\n"
                 ".SH DESCRIPTION\n"
                 "The command\\-line tool of QX\\-R4410, for scripts and whole fleets: it reads, "
                 "checks, edits and writes clone data files and talks to radios over a serial "
                 "cable.\n"
                 "Progress and messages go to standard error, results to standard output.\n"
                 ".PP\n"
                 "\\fB\\-\\-manual\\-page\\fR prints this page; \\fB\\-\\-bash\\-completion\\fR "
                 "the bash completion of qxr.\n"
                 ".SH COMMANDS\n",
                 roff(programVersion()).c_str());
    // Each command gets a .SS heading with its synopsis, a .TP entry for each option of its table,
    // and then a -h, --help entry for every command.
    for (const Command& c : commands()) {
        std::fprintf(out, ".SS \"%s %s\"\n%s\n", roff(c.name).c_str(), roff(c.synopsis).c_str(),
                     roff(c.summary).c_str());
        for (const Option& o : c.options)
            std::fprintf(out, ".TP\n%s\n%s%s\n", optionHead(o).c_str(), roff(o.help).c_str(),
                         o.required ? " (required)" : "");
        std::fprintf(out, ".TP\n\\fB\\-h\\fR, \\fB\\-\\-help\\fR\nshow this help and exit\n");
        // The captured moreHelp text sits between .nf and .fi, so its lines keep their breaks and
        // spacing.
        if (c.moreHelp)
            std::fprintf(out, ".PP\n.nf\n%s.fi\n", roff(moreHelpText(c.moreHelp)).c_str());
    }
    std::fprintf(out, ".SH \"EXIT STATUS\"\n");
    for (const ExitStatusRow& row : kExitStatuses) {
        std::string status = std::to_string(row.first);
        // A range of statuses shows as first\-last, so 3 and 5 give "3\-5"; a single status shows
        // alone.
        if (row.last != row.first) status += "\\-" + std::to_string(row.last);
        // A non-empty commands field prefixes the meaning with the commands it applies to. If the
        // text is empty, only the status name remains; otherwise the name follows in parentheses.
        std::string text = *row.commands ? std::string(row.commands) + ": " + row.meaning
                                         : std::string(row.meaning);
        const std::string shown =
            text.empty() ? std::string(row.name) : text + " (" + row.name + ")";
        std::fprintf(out, ".TP\n.B %s\n%s\n", status.c_str(), roff(shown).c_str());
    }
    std::fprintf(out,
                 ".SH FILES\n"
                 ".TP\n.I ../share/qx\\-r4410/\n"
                 "from the folder of the program: the overlay files, the factory data of every "
                 "model variant, the sample and the help pages. In a build tree they lie beside "
                 "the program.\n"
                 ".SH \"SEE ALSO\"\n"
                 ".BR qx\\-r4410 (1)\n");
}

void printBashCompletion(std::FILE* out) {
    // The first word of each command; a group's commands follow as the second.
    std::string names, groups;
    for (const Command& c : commands()) {
        const std::string name = c.name;
        const std::string first = name.substr(0, name.find(' '));
        // Padding with blanks on both sides makes the test match whole words, so a command's first
        // word is added once even when a group has several commands.
        if ((" " + names + " ").find(" " + first + " ") != std::string::npos) continue;
        names += (names.empty() ? "" : " ") + first;
        // The first command of a group also writes the group's case branch. At the second word it
        // offers the group's commands. For later words, command holds both words and operands are
        // counted from word 3.
        if (first != name)
            groups += "    " + first +
                      ")\n"
                      "        if [ \"$COMP_CWORD\" -eq 2 ]; then\n"
                      "            COMPREPLY=($(compgen -W '" +
                      groupCommands(first) +
                      "' -- \"$cur\"))\n"
                      "            return\n"
                      "        fi\n"
                      "        command=\"$command ${COMP_WORDS[2]}\" first=3 ;;\n";
    }
    // At word 1 the completion offers the command names and the global options; otherwise the
    // group branches written above adjust command and first before the per-command case.
    std::fprintf(out,
                 "# bash completion of qxr, written by qxr --bash-completion from its option "
                 "table.\n"
                 "# Sheet keys, item names and serial devices come from qxr itself.\n"
                 "_qxr() {\n"
                 "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
                 "    local qxr=${COMP_WORDS[0]}\n"
                 "    COMPREPLY=()\n"
                 "    if [ \"$COMP_CWORD\" -eq 1 ]; then\n"
                 "        COMPREPLY=($(compgen -W '%s --help --version' -- \"$cur\"))\n"
                 "        return\n"
                 "    fi\n"
                 "    local options='' valued='' files='' operands=''\n"
                 "    local command=${COMP_WORDS[1]} first=2\n"
                 "    case $command in\n"
                 "%s"
                 "    esac\n"
                 "    case $command in\n",
                 names.c_str(), groups.c_str());
    for (const Command& c : commands()) {
        std::string options, valued, files;
        // Every option's long form, plus its letter form if any, goes into options; those taking a
        // value also go into valued, and those whose value is a path also into files.
        for (const Option& o : c.options) {
            std::string forms = std::string("--") + o.name;
            if (o.letter) forms += std::string(" -") + o.letter;
            options += forms + " ";
            if (o.value) valued += forms + " ";
            if (takesFile(o.value)) files += forms + " ";
        }
        options += "--help -h";
        // What each operand is: a file, a sheet key or an item.
        std::string operands;
        // operands names the kind of each operand in order, and the script uses the last kind for
        // any further operand, so "file sheet" makes the second and later operands sheet keys.
        // Other commands with operands get "file"; a command with none gets an empty list and no
        // operand completion.
        const std::string_view name = c.name;
        if (name == "show")
            operands = "file sheet";
        else if (name == "layout")
            operands = "sheet";
        else if (name == "get")
            operands = "file item";
        else if (name == "set")
            operands = "file item=";
        else if (name == "import")
            operands = "file file";
        else if (name == "find")
            operands = "file text";  // what is looked for: nothing to offer
        else if (name == "archive history" || name == "archive get")
            operands = "radio";  // a serial number: nothing to offer
        else if (c.operand && c.maxOperands > 0)
            operands = "file";
        // A group's command as one word of the case, quoted.
        const std::string pattern = name.find(' ') == std::string_view::npos
                                        ? std::string(name)
                                        : "\"" + std::string(name) + "\"";
        // A name with a blank, such as "archive get", is written quoted as the case pattern, so
        // that it matches the two words the group branch set as command.
        std::fprintf(out, "    %s) options='%s' valued='%s' files='%s' operands='%s' ;;\n",
                     pattern.c_str(), options.c_str(), valued.c_str(), files.c_str(),
                     operands.c_str());
    }
    // The tail completes by the previous word: ports from qxr ports entries starting with /,
    // models from modelNames, --sheet from qxr items. After a valued option it offers nothing, and
    // a word starting with - gets the options. Otherwise the operand kind is found by counting
    // non-option words, skipping each valued option's value. An item= operand appends = without a
    // trailing blank, and it uses the model from the variant reported by qxr info.
    std::fprintf(
        out,
        "    *) return ;;\n"
        "    esac\n"
        "    case $prev in\n"
        "    --port | -p)\n"
        "        COMPREPLY=($(compgen -W \"$(\"$qxr\" ports 2>/dev/null |\n"
        "            awk '/^\\//{print $1; if ($2 ~ /^\\//) print $2}')\" -- \"$cur\"))\n"
        "        return ;;\n"
        "    --model | -m)\n"
        "        COMPREPLY=($(compgen -W '%s' -- \"$cur\"))\n"
        "        return ;;\n"
        "    --sheet)\n"
        "        COMPREPLY=($(compgen -W \"$(\"$qxr\" items 2>/dev/null | awk '{print $2}' |\n"
        "            sort -u)\" -- \"$cur\"))\n"
        "        return ;;\n"
        "    esac\n"
        "    if [[ \" $files \" == *\" $prev \"* ]]; then\n"
        "        COMPREPLY=($(compgen -f -- \"$cur\"))\n"
        "        return\n"
        "    fi\n"
        "    [[ \" $valued \" == *\" $prev \"* ]] && return\n"
        "    if [[ $cur == -* ]]; then\n"
        "        COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
        "        return\n"
        "    fi\n"
        "    # Which operand this word is: options and their values do not count.\n"
        "    local i n=0 file=''\n"
        "    for ((i = first; i < COMP_CWORD; i++)); do\n"
        "        local w=${COMP_WORDS[i]}\n"
        "        if [[ \" $valued \" == *\" $w \"* ]]; then\n"
        "            ((i++))\n"
        "        elif [[ $w != -* ]]; then\n"
        "            [ $n -eq 0 ] && file=$w\n"
        "            ((n++))\n"
        "        fi\n"
        "    done\n"
        "    local kinds=($operands)\n"
        "    local kind=${kinds[n]:-${kinds[${#kinds[@]}-1]}}\n"
        "    case $kind in\n"
        "    file) COMPREPLY=($(compgen -f -- \"$cur\")) ;;\n"
        "    sheet)\n"
        "        COMPREPLY=($(compgen -W \"$(\"$qxr\" show \"$file\" --tree 2>/dev/null |\n"
        "            grep -o 'GI_Sheet_[A-Za-z0-9_]*' | sort -u)\" -- \"$cur\")) ;;\n"
        "    item | item=)\n"
        "        local model\n"
        "        model=$(\"$qxr\" info \"$file\" 2>/dev/null | awk '$1 == \"variant\" {print "
        "$2}')\n"
        "        local suffix=${kind#item}\n"
        "        COMPREPLY=($(compgen -S \"$suffix\" -W \"$(\"$qxr\" items ${model:+--model "
        "\"$model\"} \\\n"
        "            2>/dev/null | awk '{print $1}')\" -- \"$cur\"))\n"
        "        [ -n \"$suffix\" ] && compopt -o nospace 2>/dev/null ;;\n"
        "    esac\n"
        "}\n"
        "complete -F _qxr qxr\n",
        modelNames().c_str());
}

}  // namespace qx::cli
