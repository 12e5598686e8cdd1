#pragma once

#include <string>
#include <string_view>

namespace korvane {

// What the program was asked to do at start-up. The numeric values are part of the
// program's outside contract: parse statuses become process exit codes.

enum class CommandLineMode : int { None = 0, Upgrade = 1, Checksum = 2, Silent = 3 };

enum class SilentOperation : int { None = 0, Erase = 1, Verify = 2, Write = 3 };

// Results of CCommandLine::Parse; a non-zero status is the process exit code.
enum CommandLineStatus : int {
    CmdLineOk = 0,
    CmdLineBadOperation = 1,  // "cmd" value is none of VERIFY, V, ERASE, E, WRITE, W
    CmdLineBadPort = 2,       // "port" value is not a number in 0..32
    CmdLineIncomplete = 3,    // unrecognised line, or a SILENT line lacking a pair
    CmdLineUnknownKey = 4,    // a key other than cmd, port, chip, file
};

// Port value meaning "no port= pair was read".
inline constexpr int kNoPort = -1;

// Highest port number a silent line may name.
inline constexpr int kMaxPort = 32;

// The command-line tail: empty, REFLASH, FWDIGEST, or SILENT with its key=value pairs.
class CCommandLine {
public:
    // Reads the raw tail (what follows the program name) and returns a CommandLineStatus.
    // Every call starts from a cleared object.
    int Parse(std::string_view text);

    bool IsUpgradeMode() const { return m_mode == CommandLineMode::Upgrade; }
    bool IsChecksumMode() const { return m_mode == CommandLineMode::Checksum; }
    bool IsSilentMode() const { return m_mode == CommandLineMode::Silent; }
    CommandLineMode GetMode() const { return m_mode; }

    int GetOperation() const { return static_cast<int>(m_operation); }  // 0..3
    int GetPort() const { return m_port; }                              // kNoPort if none

    void GetChipName(std::string& out) const { out = m_chip; }
    void GetFileName(std::string& out) const { out = m_file; }

    // The pairs a SILENT line that Parse found incomplete lacks, as the user writes them
    // ("port= and file=\"...\""); empty when none is missing.
    std::string MissingPairs() const;

private:
    int ReadPairs(std::string_view text);
    void ClearValues();

    CommandLineMode m_mode = CommandLineMode::None;
    SilentOperation m_operation = SilentOperation::None;
    int m_port = kNoPort;
    std::string m_chip;
    std::string m_file;
};

// Rebuilds a command-line tail from the arguments a shell has already split: the arguments
// after the program name joined by single blanks. A chip= or file= argument whose value does
// not start with a double quote gets its value put in double quotes, since the shell has
// stripped the user's quotes and a path may hold blanks.
std::string JoinCommandLine(int argc, const char* const* argv);

// One line for the user naming what is wrong with the command line; empty for CmdLineOk.
std::string_view DescribeCommandLineStatus(int status);

// A request for the program's own information rather than for work. Only the conventional
// options alone ask for it; the grammar's own words (a lone HELP) stay errors.
enum class InfoRequest { None, Usage, Version };
InfoRequest InfoRequestOf(int argc, const char* const* argv);

// What --help prints: the forms of the command line, the pairs of a silent run, the exit codes,
// the settings file with its port entries, and the folder of the window's recovery copies.
std::string UsageText(std::string_view settingsFile, std::string_view recoveryFolder);

}  // namespace korvane
