/*
 * Turns the program's arguments into a mode and, for SILENT, an operation, port, chip name and
 * file path, with an int status that DescribeCommandLineStatus puts into words and MissingPairs
 * details. JoinCommandLine first rebuilds one string from argv, quoting bare chip= and file=
 * values so that blanks inside them survive. Parse clears the values, matches the whole-line
 * keywords, then lets ReadPairs walk the key=value pairs from separator to separator, leaving the
 * values cleared on any error. InfoRequestOf and UsageText handle --help and --version apart from
 * that parse.
 */
#include "automation/CommandLine.h"

#include "catalogue/TextCompare.h"

#include <cstddef>
#include <vector>

namespace korvane {
namespace {

// Trim and the blank skip before a quoted value use this set, but values without quotes end only
// at a plain space, so a tab stays inside them.
constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";

bool IsWhiteSpace(char c) { return kWhiteSpace.find(c) != std::string_view::npos; }

// A string of only blanks gives an empty view, and "  ab \t" gives "ab".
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

// Each operation takes its word or its first letter in any case, so "w" and "Write" both give
// Write. An unknown word leaves op untouched.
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

// A non-digit anywhere fails at once. A run of digits stops adding once it is above kMaxPort, so
// even a hundred digits ends just past the limit and fails instead of wrapping.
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
    // Example: for chip=" PIC 16 " the span is `PIC 16 "` with its closing quote. Trimming drops
    // only the leading blank, and removing the quote gives "PIC 16 " with its trailing blank kept.
    // Without a closing quote, the rest of the text is taken.
    const std::string_view inner = Trim(text.substr(q1 + 1, count));
    std::string value(inner);
    if (!inner.empty() && inner.back() == '"') {
        std::erase(value, '"');
    }
    // next is the closing quote itself, which ReadPairs treats as the separator before the next
    // key. After an unclosed value, next is text.size() and the pair loop then ends.
    next = q2;
    return value;
}

}  // namespace

// Everything is reset first, so a reused object that parses "REFLASH" keeps no SILENT values from
// before.
int CCommandLine::Parse(std::string_view text) {
    m_mode = CommandLineMode::None;
    ClearValues();

    const std::string_view line = Trim(text);
    if (line.empty()) {
        return CmdLineOk;
    }
    // REFLASH and FWDIGEST must be the whole trimmed line. "REFLASH now" fails the SILENT test
    // below and returns CmdLineIncomplete.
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
    // A key given twice keeps its last value, so "cmd=E cmd=W" ends as Write. This check only asks
    // whether all four were set.
    const bool complete = m_operation != SilentOperation::None && m_port != kNoPort &&
                          !m_chip.empty() && !m_file.empty();
    return complete ? CmdLineOk : CmdLineIncomplete;
}

int CCommandLine::ReadPairs(std::string_view text) {
    // p always stands on a separator: the character after "SILENT" or the one that ended
    // the previous value. It is never read itself, so it may equal text.size().
    std::size_t p = std::string_view("SILENT").size();
    for (;;) {
        // Trace of "SILENT cmd=W port=1": p is 6 and the "=" is at 10, so the key "cmd" runs from
        // 7 and its value ends at the blank at 12. Then p is 12, the "=" is at 17, the key is
        // "port" and its value "1" runs to the end at 19. No further "=" is found, so the loop
        // ends.
        const std::size_t eq = text.find('=', p);
        if (eq == std::string_view::npos) {
            return CmdLineOk;  // trailing text without "=" is ignored
        }
        const std::size_t keyStart = p + 1;
        // Everything between the separator and the "=" is the key, so a stray word in "SILENT x
        // cmd=W" makes the key "x cmd" and the result CmdLineUnknownKey.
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

// Joins the absent pairs into a phrase. Without cmd and file it gives `cmd= and file="..."`, and
// without three of them it gives `cmd=, port= and chip="..."`. When none is missing the result is
// an empty string.
std::string CCommandLine::MissingPairs() const {
    std::vector<std::string_view> missing;
    if (m_operation == SilentOperation::None) missing.push_back("cmd=");
    if (m_port == kNoPort) missing.push_back("port=");
    if (m_chip.empty()) missing.push_back("chip=\"...\"");
    if (m_file.empty()) missing.push_back("file=\"...\"");
    std::string text;
    for (std::size_t i = 0; i < missing.size(); ++i) {
        if (i > 0) text += i + 1 == missing.size() ? " and " : ", ";
        text += missing[i];
    }
    return text;
}

// kNoPort, not 0, marks an unset port, because port=0 is a value that PortFromText accepts.
void CCommandLine::ClearValues() {
    m_operation = SilentOperation::None;
    m_port = kNoPort;
    m_chip.clear();
    m_file.clear();
}

// Starts after the program name and stops at a null entry. A single argv entry such as chip=PIC
// 16, blank included, comes out as chip="PIC 16", so ReadTextValue keeps the blank. A value that
// already starts with a quote, and every other argument, is copied as it is.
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

namespace korvane {

// Only a lone argument can be a request, so "--help extra" or "-v" gives None.
InfoRequest InfoRequestOf(int argc, const char* const* argv) {
    if (argc != 2 || argv[1] == nullptr) return InfoRequest::None;
    const std::string_view arg = argv[1];
    if (arg == "--help" || arg == "-h") return InfoRequest::Usage;
    if (arg == "--version") return InfoRequest::Version;
    return InfoRequest::None;
}

// The settings file and recovery folder are spliced in after "Settings: " and "Recovery copies: ".
// Each following raw literal begins with a newline, so each path ends its own line.
std::string UsageText(std::string_view settingsFile, std::string_view recoveryFolder) {
    std::string text = R"(Usage: korvane [FILE]
       korvane REFLASH | FWDIGEST
       korvane SILENT cmd=OPERATION port=N chip="NAME" file="PATH"
       korvane --help | --version

Without arguments korvane opens its window; with FILE, an Intel HEX or binary
image, it opens the window with that file in it. A later start hands its file
to the window already open and ends. REFLASH opens the window with the board's
firmware upgrade mode, FWDIGEST also with the firmware checksum.

SILENT loads the Intel HEX file for the device, runs one operation on all of
its memories over the port and ends. It shows no window, needs no display and
prints one line on standard error only when it fails.
  cmd=OPERATION  write (W), verify (V) or erase (E)
  port=N         the port COMn, N from 0 to 32 (saved as the CommPort setting)
  chip="NAME"    the device as the device table names it, letter case included
                 (korvanectl devices lists them)
  file="PATH"    the Intel HEX file
SILENT, the keys and the operation words ignore letter case.
Example: korvane SILENT cmd=write port=1 chip="PIC16F84" file="demo.hex"

Exit status:
  0   the silent operation succeeded, the window was closed, or a window that
      was already open took over
  1   cmd= is none of VERIFY, V, ERASE, E, WRITE, W
  2   port= is not a number from 0 to 32
  3   the command line is not understood, FILE cannot be opened, or a SILENT
      line lacks cmd=, port=, chip= or file=
  4   a key other than cmd, port, chip, file
  12  the file is not an Intel HEX file for the device, or the device is not
      in the table
  13  the file could not be opened
  16  the board operation failed: the port did not open, the board reported an
      error, the verify found differences, or 30 seconds passed
  69  there is no display to show the window on
  73  the window was asked to end and could not keep the unsaved image in its
      recovery copy (standard error says where and why)
  75  the window ended while a board run was busy: the run was stopped and the
      device may hold part of what was sent (standard error says where)
  11, 14, 15, 17, 21  internal errors of the silent run

Settings: )";
    text += settingsFile;
    text += R"(
  Its [Ports] section maps port names to devices, for example
  COM3=/dev/ttyUSB0; without an entry COMn is /dev/ttyS(n-1). An entry may name
  a board on the network, behind a terminal server such as ser2net:
  COM3=rfc2217://bench-7:7000 (Telnet with COM port control) or
  COM3=tcp://bench-7:7000 (the bytes as they are; socket:// is the same). A
  silent run's port=3 then reaches it.

Recovery copies: )";
    text += recoveryFolder;
    text += R"(
  The window keeps each image with unsaved changes there, written within five
  seconds of a change, and offers it at the next start after a kill or a crash.
  A silent run never touches them.
)";
    return text;
}

}  // namespace korvane
