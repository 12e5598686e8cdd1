#include "automation/CommandLine.h"

#include "catalogue/TextCompare.h"

#include <cstddef>

namespace korvane {
namespace {

constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";

bool IsWhiteSpace(char c) { return kWhiteSpace.find(c) != std::string_view::npos; }

std::string_view Trim(std::string_view s) {
    const std::size_t first = s.find_first_not_of(kWhiteSpace);
    if (first == std::string_view::npos) {
        return {};
    }
    const std::size_t last = s.find_last_not_of(kWhiteSpace);
    return s.substr(first, last - first + 1);
}

// Keywords, keys and operation words ignore letter case; values such as device names do not.
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && EqualsIgnoringCase(s.substr(0, prefix.size()), prefix);
}

// End of a value that runs up to the next blank: the blank's position, or the end of the text.
std::size_t EndOfBlankValue(std::string_view text, std::size_t from) {
    const std::size_t blank = text.find(' ', from);
    return blank == std::string_view::npos ? text.size() : blank;
}

int OperationFromWord(std::string_view word, SilentOperation& op) {
    if (EqualsIgnoringCase(word, "VERIFY") || EqualsIgnoringCase(word, "V")) {
        op = SilentOperation::Verify;
    } else if (EqualsIgnoringCase(word, "ERASE") || EqualsIgnoringCase(word, "E")) {
        op = SilentOperation::Erase;
    } else if (EqualsIgnoringCase(word, "WRITE") || EqualsIgnoringCase(word, "W")) {
        op = SilentOperation::Write;
    } else {
        return CmdLineBadOperation;
    }
    return CmdLineOk;
}

int PortFromText(std::string_view digits, int& port) {
    int value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            return CmdLineBadPort;
        }
        // Stop growing once out of range so a long run of digits cannot overflow.
        if (value <= kMaxPort) {
            value = value * 10 + (c - '0');
        }
    }
    if (value > kMaxPort) {
        return CmdLineBadPort;
    }
    port = value;  // an empty value names port 0
    return CmdLineOk;
}

// The value of a chip= or file= pair, read from just after its "=". Sets `next` to where the
// following key's separator stands.
std::string ReadTextValue(std::string_view text, std::size_t valueStart, std::size_t& next) {
    std::size_t q1 = valueStart;
    while (q1 < text.size() && IsWhiteSpace(text[q1])) {
        ++q1;
    }
    if (q1 >= text.size() || text[q1] != '"') {
        // Written without quotes: from its first character up to the next blank.
        next = EndOfBlankValue(text, q1);
        return std::string(Trim(text.substr(q1, next - q1)));
    }
    std::size_t q2 = text.find('"', q1 + 1);
    if (q2 == std::string_view::npos) {
        q2 = text.size();
    }
    // From after the opening quote through the closing quote, which is kept until trimming is
    // done so that blanks in front of it survive.
    const std::size_t count = (q2 < text.size() ? q2 + 1 : q2) - (q1 + 1);
    const std::string_view inner = Trim(text.substr(q1 + 1, count));
    std::string value(inner);
    if (!inner.empty() && inner.back() == '"') {
        std::erase(value, '"');
    }
    next = q2;
    return value;
}

}  // namespace

int CCommandLine::Parse(std::string_view text) {
    m_mode = CommandLineMode::None;
    ClearValues();

    const std::string_view line = Trim(text);
    if (line.empty()) {
        return CmdLineOk;
    }
    if (EqualsIgnoringCase(line, "REFLASH")) {
        m_mode = CommandLineMode::Upgrade;
        return CmdLineOk;
    }
    if (EqualsIgnoringCase(line, "FWDIGEST")) {
        m_mode = CommandLineMode::Checksum;
        return CmdLineOk;
    }
    if (!StartsWithNoCase(line, "SILENT")) {
        return CmdLineIncomplete;
    }
    m_mode = CommandLineMode::Silent;

    const int status = ReadPairs(line);
    if (status != CmdLineOk) {
        ClearValues();  // a rejected line leaves no partial values behind
        return status;
    }
    const bool complete = m_operation != SilentOperation::None && m_port != kNoPort &&
                          !m_chip.empty() && !m_file.empty();
    return complete ? CmdLineOk : CmdLineIncomplete;
}

int CCommandLine::ReadPairs(std::string_view text) {
    // p always stands on a separator: the character after "SILENT" or the one that ended
    // the previous value. It is never read itself, so it may equal text.size().
    std::size_t p = std::string_view("SILENT").size();
    for (;;) {
        const std::size_t eq = text.find('=', p);
        if (eq == std::string_view::npos) {
            return CmdLineOk;  // trailing text without "=" is ignored
        }
        const std::size_t keyStart = p + 1;
        const std::string_view key =
            keyStart < eq ? Trim(text.substr(keyStart, eq - keyStart)) : std::string_view{};
        const std::size_t valueStart = eq + 1;

        if (EqualsIgnoringCase(key, "cmd")) {
            const std::size_t end = EndOfBlankValue(text, valueStart);
            const int status =
                OperationFromWord(text.substr(valueStart, end - valueStart), m_operation);
            if (status != CmdLineOk) {
                return status;
            }
            p = end;
        } else if (EqualsIgnoringCase(key, "port")) {
            const std::size_t end = EndOfBlankValue(text, valueStart);
            const int status = PortFromText(Trim(text.substr(valueStart, end - valueStart)), m_port);
            if (status != CmdLineOk) {
                return status;
            }
            p = end;
        } else if (EqualsIgnoringCase(key, "chip")) {
            m_chip = ReadTextValue(text, valueStart, p);
        } else if (EqualsIgnoringCase(key, "file")) {
            m_file = ReadTextValue(text, valueStart, p);
        } else {
            return CmdLineUnknownKey;
        }
    }
}

void CCommandLine::ClearValues() {
    m_operation = SilentOperation::None;
    m_port = kNoPort;
    m_chip.clear();
    m_file.clear();
}

std::string JoinCommandLine(int argc, const char* const* argv) {
    std::string tail;
    for (int i = 1; i < argc; ++i) {
        if (argv[i] == nullptr) {
            break;
        }
        const std::string_view arg = argv[i];
        if (i > 1) {
            tail += ' ';
        }
        const std::size_t eq = arg.find('=');
        const std::string_view key = eq == std::string_view::npos ? arg : arg.substr(0, eq);
        const bool textKey = eq != std::string_view::npos &&
                             (EqualsIgnoringCase(key, "chip") || EqualsIgnoringCase(key, "file"));
        if (textKey && !arg.substr(eq + 1).starts_with('"')) {
            tail += key;
            tail += "=\"";
            tail += arg.substr(eq + 1);
            tail += '"';
        } else {
            tail += arg;
        }
    }
    return tail;
}

std::string_view DescribeCommandLineStatus(int status) {
    switch (status) {
    case CmdLineOk:
        return {};
    case CmdLineBadOperation:
        return "unknown operation in cmd= (use ERASE, VERIFY or WRITE)";
    case CmdLineBadPort:
        return "bad port in port= (use a number from 0 to 32)";
    case CmdLineIncomplete:
        return "command line not understood (use nothing, REFLASH, FWDIGEST, or SILENT with "
               "cmd=, port=, chip=\"...\" and file=\"...\")";
    case CmdLineUnknownKey:
        return "unknown key (use cmd=, port=, chip= and file=)";
    default:
        return "command line not understood";
    }
}

}  // namespace korvane
