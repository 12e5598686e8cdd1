/*
 * Runs one board subcommand from the command line against a serial or network port. Prepare checks
 * the request: it maps the port to a device path and checks the chip, the memory selection and the
 * file. ProgramChip then queues records on a CCommandQueue whose worker thread posts notifications
 * to a HandOverSink. The calling thread drains that sink in WaitForWorker, passing each
 * notification to BoardRunReport for log lines, the progress bar and the exit code. Finish saves
 * what a read brought and Report prints the --json result. The counters, serial numbers and
 * WaitForBoardToReturn carry over from one chip to the next, and RepeatedPort finds two --port
 * options that name one device.
 */
#include "tools/BoardCommands.h"

#include "automation/Macro.h"
#include "catalogue/DeviceTable.h"
#include "image/BinaryFile.h"
#include "image/DocumentFile.h"
#include "image/HexDoc.h"
#include "link/ComPort.h"
#include "link/CommandQueue.h"
#include "link/NetworkAddress.h"
#include "link/PortAdvice.h"
#include "operations/BoardContext.h"
#include "operations/ImageCommands.h"
#include "operations/MainFrameOperations.h"
#include "operations/NotificationTexts.h"
#include "operations/Operations.h"
#include "operations/SerialNumberBatch.h"
#include "operations/TransferRate.h"
#include "platform/PortNames.h"
#include "platform/Settings.h"
#include "tools/BoardRunReport.h"
#include "tools/FlagPrompter.h"
#include "tools/JsonText.h"
#include "tools/MemorySelection.h"
#include "tools/Terminal.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <iterator>
#include <mutex>
#include <ostream>
#include <thread>


namespace korvane::tools {
namespace {

using Json = nlohmann::ordered_json;

constexpr int kBarWidth = 30;
// Sets how long each WaitForWorker pass waits for notifications and the step of the pauses in
// WaitForBoardToReturn, so a Ctrl+C is noticed within about one interval.
constexpr std::chrono::milliseconds kPollInterval{100};

// Only these subcommands get the chip checks in Prepare and a "chip" key in the JSON result.
bool NeedsChip(BoardCommand command) {
    switch (command) {
    case BoardCommand::Read:
    case BoardCommand::Write:
    case BoardCommand::Verify:
    case BoardCommand::Erase:
    case BoardCommand::BlankCheck:
    case BoardCommand::Macro: return true;
    default: return false;
    }
}

// Only these put "file" in the JSON result and, once a selection is checked, "memories". A macro's
// file does not count here.
bool HasFile(BoardCommand command) {
    return command == BoardCommand::Read || command == BoardCommand::Write || command == BoardCommand::Verify;
}

// The mode SelectMemories checks the request against: a mode of its own for erase and for blank
// check, and Ranges for every other subcommand.
ChooserMode ModeOf(BoardCommand command) {
    switch (command) {
    case BoardCommand::Erase: return ChooserMode::Erase;
    case BoardCommand::BlankCheck: return ChooserMode::BlankCheck;
    default: return ChooserMode::Ranges;
    }
}

// Counts the chosen memories, from 0 to 3. ProgramChip multiplies this into the completions it
// expects. For example, code and data chosen with verify after write gives 2 * 2 = 4.
int ChosenCount(const MemoryChoice& choice) {
    return int{choice.code.chosen} + int{choice.data.chosen} + int{choice.special.chosen};
}

// The worker's notifications, handed from its thread to the one that prints them.
class HandOverSink final : public NotificationSink {
public:
    // Runs on the worker's thread. The lock is released before notifying, so the woken Take can
    // take the mutex at once.
    void Post(Notification notification) override {
        {
            const std::lock_guard lock(mutex_);
            pending_.push_back(std::move(notification));
        }
        arrived_.notify_one();
    }

    // Wakes the waiting Take: the worker's last notification is in.
    void RunEnded() {
        {
            const std::lock_guard lock(mutex_);
            runEnded_ = true;
        }
        arrived_.notify_one();
    }

    // What has arrived, waiting up to the given time for the first one or a run's end.
    std::deque<Notification> Take(std::chrono::milliseconds wait) {
        std::unique_lock lock(mutex_);
        // Returns as soon as anything is pending or the run has ended, or else after wait. With a
        // zero wait it only collects what is already there.
        arrived_.wait_for(lock, wait, [this] { return !pending_.empty() || runEnded_; });
        // The end flag is consumed here, so the next Take waits again. The caller learns that the
        // run ended from IsRunning, not from this flag.
        runEnded_ = false;
        // Hands over everything pending, in posting order, and leaves the queue empty.
        return std::exchange(pending_, {});
    }

private:
    std::mutex mutex_;  // guards pending_ and runEnded_
    std::condition_variable arrived_;
    std::deque<Notification> pending_;
    bool runEnded_ = false;
};

// The choice made on the command line stands in for the Destination Memory dialog.
class FixedChooser final : public MemoryChooser {
public:
    explicit FixedChooser(const MemoryChoice& choice) : choice_(choice) {}
    // Every request gets the same checked choice, so CImageCommands never waits for an answer.
    std::optional<MemoryChoice> ChooseMemories(const MemoryRequest&) override { return choice_; }

private:
    MemoryChoice choice_;
};

// The main window as a macro run sees it: the device and image of the command line; macros
// ask nothing, and a message box becomes a log line.
class MacroUi final : public OperationsUi {
public:
    // image is null when the macro came without a file, and ActiveDocument then gives null.
    MacroUi(std::string device, CHexDoc* image, std::function<void(const std::string&)> say)
        : device_(std::move(device)), image_(image), say_(std::move(say)) {}

    void ShowMessage(std::string_view text, MessageIcon) override { say_(std::string(text)); }
    // Each question is logged and answered No, so a macro run never waits for a person.
    bool AskYesNo(std::string_view text, MessageIcon) override {
        say_(std::string(text));
        return false;
    }
    // Every memory request is declined: there is no dialog to show.
    std::optional<MemoryChoice> ChooseMemories(const MemoryRequest&) override { return std::nullopt; }
    std::string DeviceBarDevice() const override { return device_; }
    // Socket placement is always taken as confirmed.
    bool ConfirmPlacement(const SocketPlacement&) override { return true; }
    CHexDoc* ActiveDocument() override { return image_; }
    std::string DocumentName(const CHexDoc&) override { return {}; }
    bool SaveModifiedDocuments() override { return false; }
    void CloseAllDocuments() override {}
    CHexDoc* NewDocument() override { return nullptr; }
    void CloseDocument(CHexDoc&) override {}
    void RefreshViews() override {}
    void ShowProgress(const ProgressModel&) override {}
    void ShowRunMode(bool) override {}
    void ShowMode(bool) override {}

private:
    std::string device_;
    CHexDoc* image_;
    std::function<void(const std::string&)> say_;
};

// Passes records on to the queue, counting what the run will report.
class CountingQueue final : public BoardQueue {
public:
    explicit CountingQueue(BoardQueue& queue) : queue_(queue) {}
    std::size_t AddCommand(std::unique_ptr<COMMAND> command) override {
        // Every record except a device-type setting counts as one completion the report should
        // see. Verify records are also counted separately, so the expectation matches exactly what
        // the macro queued.
        if (command->code != CMD_SET_DEVICE_TYPE) ++completions;
        if (command->code == CMD_VERIFY) ++verifies;
        return queue_.AddCommand(std::move(command));
    }
    bool IsRunning() const override { return queue_.IsRunning(); }
    bool WaitForRunEnd(std::chrono::milliseconds limit) const override { return queue_.WaitForRunEnd(limit); }
    std::uint32_t GetExitCode() const override { return queue_.GetExitCode(); }
    void Terminate() override { queue_.Terminate(); }
    std::string LastPortError() const override { return queue_.LastPortError(); }

    // Read by QueueMacro after the macro has run.
    int completions = 0;
    int verifies = 0;

private:
    // Not owned: the wrapped queue must outlive this wrapper.
    BoardQueue& queue_;
};

// Log lines on the error stream, with a progress bar redrawn in place below them on a terminal.
class LogPrinter {
public:
    LogPrinter(std::ostream& err, bool showProgress) : err_(err), showProgress_(showProgress) {}
    // Wipes any bar still shown, so the terminal line is left empty at the end.
    ~LogPrinter() { ClearBar(); }
    LogPrinter(const LogPrinter&) = delete;
    LogPrinter& operator=(const LogPrinter&) = delete;

    void Line(const std::string& text) {
        // The bar is wiped first so the text starts at column zero, and the next Bar draws below
        // it.
        ClearBar();
        err_ << text << '\n' << std::flush;
    }

    void Bar(const std::optional<BoardRunReport::Progress>& progress) {
        // Nothing is drawn unless the session asked for progress.
        if (!showProgress_) return;
        // With no progress now, the bar is removed instead of left standing.
        if (!progress) return ClearBar();
        // The rate is updated on every call, even when the text turns out unchanged, so it keeps
        // its own timing.
        rate_.Update(progress->action, progress->done, progress->total, TransferRate::Clock::now());
        std::string text = ProgressBarText(*progress, kBarWidth);
        // The rate is appended only once TransferRate has text to give.
        if (const std::string rate = rate_.Text(); !rate.empty()) text += "  " + rate;
        // Text that has not changed is not written again, so polling every interval does not flood
        // the stream.
        if (text == shown_) return;
        // The carriage return goes back to column zero, and ESC [K erases whatever a longer
        // earlier bar left to the right.
        err_ << '\r' << text << "\033[K" << std::flush;
        shown_ = text;
    }

    void ClearBar() {
        // An empty shown_ means no bar is on screen, so plain log output writes nothing extra.
        if (shown_.empty()) return;
        err_ << "\r\033[K" << std::flush;
        shown_.clear();
    }

private:
    std::ostream& err_;
    bool showProgress_;
    std::string shown_;
    TransferRate rate_;
};

// "COM" and a port number from 1.
bool IsComName(std::string_view name) {
    // Requires at least one digit after COM, all digits, and no leading zero. COM1 and COM12 pass;
    // COM, COM0, COM01 and COMx fail.
    if (name.size() < 4 || !name.starts_with("COM") || name[3] == '0') return false;
    return std::all_of(name.begin() + 3, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A network port name as it is, or why it is not one.
std::optional<std::string> CheckedNetworkName(const std::string& name, std::string& error) {
    // ParseNetworkAddress fills error when it fails. The parsed address itself is dropped, and the
    // name is kept as given.
    if (ParseNetworkAddress(name, error)) return name;
    return std::nullopt;
}

// The device path of the run's port: a COM name goes through the settings' "Ports" section
// (without an entry COMn is the system's own: /dev/ttyS(n-1) on Linux, COMn on Windows), a path is used as it is (made absolute), a network
// port name (rfc2217://, tcp://, socket://) as it is. The worker gets the path itself, so a
// name past COM8 opens the port it names too. origin, when given, says where a COM name's device
// came from, for a port where no board answers.
std::optional<std::string> DevicePathFor(const std::string& port, std::string& error, int& exitCode,
                                         std::string* origin = nullptr) {
    // Network names are checked first because they contain '/' too. A bad one is a typing error on
    // the command line, hence kExitUsage.
    if (IsNetworkPortName(port)) {
        exitCode = kExitUsage;
        std::optional<std::string> checked = CheckedNetworkName(port, error);
        if (!checked) error = "--port " + error;
        return checked;
    }
    // Any slash marks a device path, made absolute and normalised. For example, dev/./ttyUSB0 run
    // from /home/u becomes /home/u/dev/ttyUSB0, which RepeatedPort can compare.
    if (port.find('/') != std::string::npos) {
        std::error_code ignored;
        return std::filesystem::absolute(port, ignored).lexically_normal().string();
    }
    std::string name = port;
    // Upper-cased in ASCII only, so com3 finds the Ports/COM3 entry. Messages keep the spelling
    // that was given.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
    if (!IsComName(name)) {
        error = "--port " + port + ": expected a port name such as COM1 (mapped to a device by the \"Ports\" "
                "section of the settings), a device path such as /dev/ttyUSB0, or a network port such as "
                "rfc2217://bench-7:7000";
        exitCode = kExitUsage;
        return std::nullopt;
    }
    const platform::SettingsValues settings = platform::ReadUserSettings();
    // Without the settings the "Ports" entry is unknown, and the default device may be another board.
    if (!settings.Problem().empty()) {
        error = platform::UnreadablePortsText(name, settings.Problem()) +
                "; fix it, or give --port the device's own path";
        // From here on the fault lies in the settings or the system, not in the command line,
        // hence kExitPort.
        exitCode = kExitPort;
        return std::nullopt;
    }
    const std::optional<std::string> mapped = settings.Value("Ports/" + name);
    // A Ports entry wins. Without one, DefaultPortPath gives the system's own device for the name.
    const std::string path = mapped.value_or(DefaultPortPath(name));
    // Records whether the path came from an entry and where the settings live, for
    // NoBoardAnsweredText later.
    if (origin) *origin = PortOriginText(name, path, mapped.has_value(), settings.Location());
    // A mapped network name is checked like one given on the command line, but a bad one points at
    // the settings file.
    if (IsNetworkPortName(path)) {
        exitCode = kExitPort;
        std::optional<std::string> checked = CheckedNetworkName(path, error);
        if (!checked) error = name + " is mapped to " + error + " in " + settings.Location();
        return checked;
    }
    // A mapped value that is neither a network name nor a device name is refused before anything
    // opens it.
    if (!platform::IsDeviceName(path)) {
        error = name + " is mapped to \"" + path + "\" in " + settings.Location() + ", which is not a device path";
        exitCode = kExitPort;
        return std::nullopt;
    }
    return path;
}

Json LogToJson(const std::vector<LogLine>& log) {
    Json lines = Json::array();
    // Each line becomes an object with its text and level, in the log's order.
    for (const LogLine& line : log) lines.push_back(Json{{"text", line.text}, {"level", line.level}});
    return lines;
}

// Keys follow kMemoryOrder, not the map's order. Memories without a count are left out.
Json PerMemory(const std::map<MemoryType, std::uint32_t>& counts) {
    Json object = Json::object();
    for (MemoryType type : kMemoryOrder)
        if (const auto found = counts.find(type); found != counts.end()) object[MemoryKey(type)] = found->second;
    return object;
}

// Only chosen memories appear, each with its first and last address.
Json RangesToJson(const MemoryChoice& choice) {
    Json object = Json::object();
    for (MemoryType type : kMemoryOrder) {
        const MemoryRange& range = choice.Of(type);
        if (range.chosen) object[MemoryKey(type)] = Json{{"from", range.first}, {"to", range.last}};
    }
    return object;
}

// One subcommand from its checks to its result.
class BoardRun final : public PortRun {
public:
    // Keeps references to the console, request and session, so they must outlive the run. The
    // prompter is built from --yes.
    BoardRun(const Console& console, const BoardRequest& request, const BoardSession& session)
        : console_(console), request_(request), session_(session), prompter_(request.assumeYes),
          printer_(console.err, session.showProgress) {}

    // Runs a single chip: Prepare, then Finish with ProgramChip's exit code.
    int Run();

    int Prepare() override;
    // Can run again for a further chip. The earlier chips' lines stay in the --json log.
    int ProgramChip() override;
    bool WaitForBoardToReturn() override;
    int Finish(int exitCode) override;
    const CProductionCounters& Counters() const override { return counters_; }

private:
    int PrepareMacro();
    int PrepareSerial();
    // Whether a check connection gets an answer now.
    bool BoardAnswers();
    // Runs the macro's lines as the main window would; returns what the run will report.
    BoardRunReport::Expectation QueueMacro(CCommandQueue& queue, CancelFlag& cancel, HandOverSink& sink);
    void QueueRecords(CCommandQueue& queue, CancelFlag& cancel, HandOverSink& sink);
    std::unique_ptr<COMMAND> PlainRecord(std::uint32_t code, CancelFlag& cancel, HandOverSink& sink) const;
    int WaitForWorker(CCommandQueue& queue, CancelFlag& cancel, HandOverSink& sink);
    int Fail(int exitCode, const std::string& message);
    // The "korvanectl: " line of a failure, kept for --json; returns the exit code.
    int Note(int exitCode, const std::string& message);
    int Report(int exitCode);
    void Log(const LogLine& line);
    // The count of Ctrl+C presses, or 0 when the session has no counter.
    int Interrupts() const { return session_.interrupts ? session_.interrupts->load() : 0; }

    const Console& console_;
    const BoardRequest& request_;
    const BoardSession& session_;
    FlagPrompter prompter_;
    LogPrinter printer_;

    // Set by Prepare from --port. While it is empty, Report leaves out "device".
    std::string devicePath_;
    MemorySelection selection_;
    bool selected_ = false;  // selection_ holds the checked choice
    // Holds the file loaded for write, verify or a macro, or the blank layout a read fills.
    // ProgramChip writes serial numbers into it.
    CHexDoc image_;
    // Rebuilt for each chip by ProgramChip. It stays empty when Prepare fails, so Report then
    // gives no results.
    std::optional<BoardRunReport> report_;
    std::vector<LogLine> ownLog_;  // lines logged before any record was queued
    // The last failure line, reported as "error".
    std::string error_;
    // Why the port failed or broke, reported as "portError".
    std::string portError_;
    std::string portOrigin_;  // how a COM name became its device, for a port where no board answers
    // Ensures the no-board text is printed once per run, however many chips follow.
    bool silenceExplained_ = false;
    std::string macroText_;
    // True only when a macro came with a file that loaded.
    bool hasImage_ = false;
    CProductionCounters counters_;
    std::vector<std::uint32_t> serialsUsed_;  // the numbers of the chips written well
};

// These lines go into the --json log ahead of the report's lines.
void BoardRun::Log(const LogLine& line) {
    ownLog_.push_back(line);
    printer_.Line(line.text);
}

int BoardRun::Note(int exitCode, const std::string& message) {
    // Flattened to one line, so the JSON "error" equals the printed line without its prefix.
    const std::string line = OneLine(message);
    printer_.Line("korvanectl: " + line);
    error_ = line;
    return exitCode;
}

// Note followed by Report, for failures that end the run and print the JSON result at once.
int BoardRun::Fail(int exitCode, const std::string& message) { return Report(Note(exitCode, message)); }

int BoardRun::Report(int exitCode) {
    printer_.ClearBar();
    // Without --json nothing goes to out. The exit code passes through unchanged either way.
    if (!request_.json) return exitCode;
    Json result{{"command", BoardCommandName(request_.command)}, {"port", request_.port}};
    if (!devicePath_.empty()) result["device"] = devicePath_;
    if (NeedsChip(request_.command)) result["chip"] = request_.chip;
    if (HasFile(request_.command)) result["file"] = request_.file.string();
    result["ok"] = exitCode == kExitOk;
    result["exitCode"] = exitCode;
    if (!error_.empty()) result["error"] = error_;
    if (!portError_.empty()) result["portError"] = portError_;
    // Own lines first, then the current chip's report lines.
    std::vector<LogLine> log = ownLog_;
    if (report_) log.insert(log.end(), report_->Log().begin(), report_->Log().end());
    result["log"] = LogToJson(log);
    // Only once a selection was checked and kept: a failed FitToImage clears selected_, so a
    // refused choice is not reported.
    if (HasFile(request_.command) && selected_) result["memories"] = RangesToJson(selection_.choice);

    if (report_) {
        switch (request_.command) {
        case BoardCommand::Identify:
            // Needs at least five bytes. Byte 2 is the year past 2000, and bytes 3 and 4 are
            // printed in that order. For example, {1, 3, 24, 5, 9} gives type 1, version 3, year
            // 2024, date 05/09/2024.
            if (const auto& id = report_->BoardId(); id && id->size() >= 5) {
                const std::vector<std::uint8_t>& b = *id;
                char date[32];
                std::snprintf(date, sizeof date, "%02d/%02d/%04d", b[3], b[4], b[2] + 2000);
                result["board"] = Json{{"type", b[0]},
                                       {"name", b[0] == 1 ? "Korvane" : "Unknown"},
                                       {"version", b[1]},
                                       {"year", b[2] + 2000},
                                       {"dateFields", {b[3], b[4]}},
                                       {"date", date}};
            }
            break;
        case BoardCommand::FirmwareChecksum:
            if (const auto& sum = report_->FirmwareChecksum(); sum && sum->size() >= 4) {
                const std::vector<std::uint8_t>& b = *sum;
                // Two 16-bit values with opposite byte order. The first is big-endian from bytes 0
                // and 1, the second little-endian from bytes 2 and 3, so bytes 12 34 56 78 hex
                // give 0x1234 and 0x7856.
                result["checksum"] = {b[0] * 256 + b[1], b[3] * 256 + b[2]};
            }
            break;
        case BoardCommand::RunMode:
            if (const auto runMode = report_->RunMode()) result["runMode"] = *runMode;
            break;
        case BoardCommand::BlankCheck: result["blank"] = PerMemory(report_->BlankResults()); break;
        case BoardCommand::Verify: result["mismatches"] = PerMemory(report_->Mismatches()); break;
        case BoardCommand::Write:
            // Mismatches are included only when the write was verified.
            if (request_.verifyAfterWrite) result["mismatches"] = PerMemory(report_->Mismatches());
            break;
        default: break;
        }
    }
    // Counters go into every write result, including one that failed before any chip. "serials"
    // lists the numbers of chips written well.
    if (request_.command == BoardCommand::Write) {
        result["counters"] = Json{{"good", counters_.Good()}, {"failed", counters_.Failed()}};
        if (session_.serials) result["serials"] = serialsUsed_;
    }
    console_.out << JsonText(result) << '\n' << std::flush;
    return exitCode;
}

int BoardRun::Prepare() {
    // DevicePathFor overwrites this with the kind of failure: usage for the command line, port for
    // the settings.
    int portExit = kExitUsage;
    const std::optional<std::string> device = DevicePathFor(request_.port, error_, portExit, &portOrigin_);
    if (!device) return Fail(portExit, error_);
    devicePath_ = *device;
    // Subcommands without a chip need only the port.
    if (!NeedsChip(request_.command)) return kExitOk;

    const std::string& chip = request_.chip;
    if (!IsChipKnown(chip))
        return Fail(kExitUsage, "unknown device \"" + chip + "\"; names are case-sensitive, see 'korvanectl devices'");
    if (request_.command == BoardCommand::Erase && !IsChipErasable(chip)) {
        // The main window's own refusal, as a log line.
        for (const LogLine& line : LogLinesFor(Notification{NTF_ERASE_MESSAGE, 0, {}}))
            if (!line.text.empty()) Log(line);
        // Reported as not supported without an error line of its own: the main window's log lines
        // give the reason.
        return Report(kExitNotSupported);
    }
    // Programming modes from 65 up get the serial EEPROM refusal.
    if (request_.command == BoardCommand::BlankCheck && GetChipProgrammingMode(chip) >= 65)
        return Fail(kExitNotSupported, "blank check is for PIC devices only; " + chip + " is a serial EEPROM");

    if (request_.command == BoardCommand::Macro) return PrepareMacro();

    // --memories and --ranges are checked against the chip before any file is read.
    selection_ = SelectMemories(chip, ModeOf(request_.command), request_.memories, request_.ranges);
    if (!selection_.Ok()) return Fail(selection_.exitCode, selection_.error);
    selected_ = true;

    const std::string fileName = request_.file.string();
    if (request_.command == BoardCommand::Write || request_.command == BoardCommand::Verify) {
        const FileResult loaded = LoadDocument(image_, request_.file, FindChip(chip), prompter_);
        // Refused means a question the loader asked was answered No. The question is quoted so the
        // user knows what --yes would accept.
        if (loaded.status == FileResult::Status::Refused)
            return Fail(kExitFile, prompter_.lastQuestion + " Not confirmed: pass --yes to answer Yes.");
        if (!loaded.IsOk()) return Fail(kExitFile, loaded.message);
        // A binary file with one memory named is that memory of the device, as read writes it.
        if (const auto only = OnlyNamedMemory(selection_);
            request_.memories && only && *only != MemoryType::Data && !IsHexFileName(request_.file)) {
            if (const std::string why = TakeBinaryAs(image_, *only, chip, fileName); !why.empty())
                return Fail(kExitFile, why);
            // Words wider than the chip takes are refused without --yes, and with it only noted.
            if (const auto wide = WideBinaryWordsText(image_, chip, fileName)) {
                if (!request_.assumeYes) return Fail(kExitFile, *wide + ": pass --yes to use them as they are");
                printer_.Line("korvanectl: " + *wide + "; used as they are");
            }
        }
        // Writing or verifying nothing would report success for a run that did nothing.
        if (!image_.DefinesAnyCell()) return Fail(kExitFile, fileName + ": the file defines no cells");
        if (const auto overflow = ImageOverflowText(image_, chip, fileName)) return Fail(kExitFile, *overflow);
        // FitToImage can make the selection fail. selected_ is then cleared so Report leaves out
        // the memories.
        FitToImage(selection_, image_, fileName);
        if (!selection_.Ok()) {
            selected_ = false;
            return Fail(selection_.exitCode, selection_.error);
        }
        // The serial-number checks need the final selection, so they run last.
        if (session_.serials) return PrepareSerial();
    }
    if (request_.command == BoardCommand::Read) {
        // Its owner made it read-only: replacing it is for --yes to decide, before a long read.
        if (!request_.assumeYes && terminal::IsReadOnlyFile(request_.file))
            return Fail(kExitFile, fileName + " is read-only and is not replaced: pass --yes to replace it");
        // A blank layout of the chip for the read to fill.
        image_.LayOutEmpty(*FindChip(chip));
        if (!IsHexFileName(request_.file)) {
            // A binary file holds one memory: keep only what is read, and settle the binary
            // writer's question before a long read rather than after it.
            for (MemoryType type : kMemoryOrder)
                if (!selection_.choice.Of(type).chosen) image_.Memory(type).Free();
            std::string unused;
            // Only a refusal matters here: the writer's question is settled on the empty image,
            // and its message is discarded.
            const FileResult answer = WriteBinaryImage(image_, unused, prompter_);
            if (answer.status == FileResult::Status::Refused)
                return Fail(kExitFile, prompter_.lastQuestion + " Not confirmed: pass --yes to answer Yes.");
        }
    }
    return kExitOk;
}

int BoardRun::PrepareMacro() {
    if (const MacroFileStatus read = ReadMacroFile(request_.macroFile, macroText_); read != MacroFileStatus::Ok)
        return Fail(kExitFile, MacroFileMessage(read, request_.macroFile));
    std::string unknown;
    // Keeps the last message CheckMacro shows, so it can become the error, and answers No to any
    // question.
    struct Recorder final : Prompter {
        std::string& text;
        explicit Recorder(std::string& out) : text(out) {}
        void ShowMessage(std::string_view message, MessageIcon) override { text = message; }
        bool AskYesNo(std::string_view, MessageIcon) override { return false; }
    } recorder(unknown);
    if (!CheckMacro(macroText_, recorder)) return Fail(kExitFile, request_.macroFile.string() + ": " + unknown);
    // A macro without --file runs with no active document.
    if (request_.file.empty()) return kExitOk;
    const FileResult loaded = LoadDocument(image_, request_.file, FindChip(request_.chip), prompter_);
    if (loaded.status == FileResult::Status::Refused)
        return Fail(kExitFile, prompter_.lastQuestion + " Not confirmed: pass --yes to answer Yes.");
    if (!loaded.IsOk()) return Fail(kExitFile, loaded.message);
    // The file is there for the macro's Write and Verify: refused before its Erase runs.
    if (const auto overflow = ImageOverflowText(image_, request_.chip, request_.file.string()))
        return Fail(kExitFile, *overflow);
    hasImage_ = true;
    return kExitOk;
}

BoardRunReport::Expectation BoardRun::QueueMacro(CCommandQueue& queue, CancelFlag& cancel, HandOverSink& sink) {
    // The macro's records go through CountingQueue, so the expectation counts exactly what the
    // macro queued.
    CountingQueue counting(queue);
    COptions options;
    options.chipName = request_.chip;
    // Message boxes become error log lines.
    MacroUi ui(request_.chip, hasImage_ ? &image_ : nullptr, [this](const std::string& text) {
        Log({text, MsgError});
    });
    BoardContext context{counting, cancel, sink, ui, options};
    CMessageLog log;
    // Each non-empty line the operations log gets is printed and kept for --json as it is added.
    log.SetListener([this](const LogLine* added) {
        if (added && !added->text.empty()) Log(*added);
    });
    CMainFrameOperations operations(context, ui, log);
    RunMacro(macroText_, operations);

    // No choice is set here: the macro's own lines pick memories.
    BoardRunReport::Expectation expectation;
    expectation.device = request_.chip;
    expectation.completions = counting.completions;
    expectation.verifyRecords = counting.verifies;
    return expectation;
}

std::unique_ptr<COMMAND> BoardRun::PlainRecord(std::uint32_t code, CancelFlag& cancel, HandOverSink& sink) const {
    auto cmd = std::make_unique<COMMAND>();
    cmd->code = code;
    // The sink goes in the window-handle field as the record's place to post notifications, next
    // to the cancel flag.
    cmd->hwnd = &sink;
    cmd->cancel = &cancel;
    return cmd;
}

void BoardRun::QueueRecords(CCommandQueue& queue, CancelFlag& cancel, HandOverSink& sink) {
    COptions options;
    options.chipName = request_.chip;
    BoardContext context{queue, cancel, sink, prompter_, options};
    // Built once from the checked choice, for every record queued below.
    FixedChooser chooser(selection_.choice);

    switch (request_.command) {
    case BoardCommand::Ping: queue.AddCommand(PlainRecord(CMD_CHECK_CONNECTION, cancel, sink)); break;
    case BoardCommand::Identify: queue.AddCommand(PlainRecord(CMD_BOARD_ID, cancel, sink)); break;
    case BoardCommand::RunMode: {
        auto cmd = PlainRecord(CMD_SET_DEVICE_TYPE, cancel, sink);
        // On sets DEVICE_RUN and off sets DEVICE_NONE. ProgramChip expects no completion for this
        // record.
        cmd->programmingMode = request_.runModeOn ? DEVICE_RUN : DEVICE_NONE;
        queue.AddCommand(std::move(cmd));
        break;
    }
    case BoardCommand::FirmwareChecksum: {
        // The board sums its own firmware: the record carries no image.
        auto cmd = PlainRecord(CMD_FIRMWARE_CHECKSUM, cancel, sink);
        // Names code memory, though no image goes with the record.
        cmd->memoryType = static_cast<std::uint8_t>(MemoryType::Code);
        queue.AddCommand(std::move(cmd));
        break;
    }
    case BoardCommand::Read: CImageCommands(image_, context, chooser).ReadFromDevice(); break;
    case BoardCommand::Write: {
        CImageCommands commands(image_, context, chooser);
        commands.WriteToDevice(true);
        // The verify is queued after the write, on the same image and choice.
        if (request_.verifyAfterWrite) commands.VerifyDevice(true);
        break;
    }
    case BoardCommand::Verify: CImageCommands(image_, context, chooser).VerifyDevice(true); break;
    case BoardCommand::Erase:
    case BoardCommand::BlankCheck: {
        COperations operations(context, chooser);
        // One erase or blank-check record per chosen memory, in kMemoryOrder.
        for (MemoryType type : kMemoryOrder) {
            if (!selection_.choice.Of(type).chosen) continue;
            const auto memoryType = static_cast<std::uint8_t>(type);
            if (request_.command == BoardCommand::Erase)
                operations.QueueErase(memoryType, request_.chip);
            else
                operations.QueueBlankCheck(memoryType);
        }
        break;
    }
    case BoardCommand::Macro: break;  // queued by QueueMacro
    }
}

int BoardRun::WaitForWorker(CCommandQueue& queue, CancelFlag& cancel, HandOverSink& sink) {
    bool cancelling = false;
    bool terminated = false;
    while (true) {
        // Everything a finished worker posted has arrived before it counts as finished.
        const bool running = queue.IsRunning();
        // While the worker runs, waits up to one interval. Once it has stopped, drains what is
        // left without waiting.
        for (const Notification& notification : sink.Take(running ? kPollInterval : std::chrono::milliseconds(0)))
            for (const LogLine& line : report_->Take(notification)) printer_.Line(line.text);
        printer_.Bar(report_->CurrentProgress());
        // The loop ends only after a pass that saw the worker stopped, so the final drain has
        // happened.
        if (!running) break;

        const int interrupts = Interrupts();
        // The first Ctrl+C raises the cancel flag and keeps it raised. The message prints once.
        if (interrupts >= 1) {
            cancel = 1;
            if (!cancelling) {
                cancelling = true;
                printer_.Line("korvanectl: cancelling: a read, write or verify stops at its next block; "
                              "Ctrl+C again stops the worker at once");
            }
        }
        // A second Ctrl+C terminates the worker, once. The loop keeps draining until IsRunning
        // goes false.
        if (interrupts >= 2 && !terminated) {
            terminated = true;
            printer_.Line("korvanectl: stopping the worker");
            queue.Terminate();
        }
    }
    printer_.ClearBar();
    // The report turns the worker's exit code into the command's.
    return report_->ExitCode(queue.GetExitCode());
}

int BoardRun::PrepareSerial() {
    const SerialPlace& place = session_.serials->Place();
    // The place must first fit the chip, then lie inside what will be written, with each chosen
    // range converted to bytes.
    std::string why = CheckSerialPlace(place, request_.chip);
    if (why.empty()) {
        std::vector<WrittenRange> written;
        for (MemoryType type : kMemoryOrder)
            if (const MemoryRange& range = selection_.choice.Of(type); range.chosen) {
                const ByteRange bytes = ToByteRange(type, range);
                written.push_back({type, bytes.start, bytes.end});
            }
        why = CheckSerialWritten(place, written);
    }
    if (!why.empty()) return Fail(kExitUsage, "--serial: " + why);
    return kExitOk;
}

int BoardRun::ProgramChip() {
    // The previous chip's lines stay in the --json log.
    if (report_) ownLog_.insert(ownLog_.end(), report_->Log().begin(), report_->Log().end());
    // A fresh report and fresh errors for each chip, so one chip's failure does not carry over to
    // the next.
    report_.reset();
    error_.clear();
    portError_.clear();

    std::optional<std::uint32_t> serial;
    if (session_.serials && request_.command == BoardCommand::Write) {
        std::string why;
        // A number is taken for each written chip. It goes back to the batch when its place is
        // missing or the chip fails.
        serial = session_.serials->Take(why);
        if (!serial) return Note(kExitFile, why);
        if (!ApplySerialNumber(image_, session_.serials->Place(), *serial)) {
            session_.serials->GiveBack(*serial);
            return Note(kExitUsage, "--serial: the number's place is not in the image");
        }
        Log({"Serial number " + FormatSerialNumber(session_.serials->Place(), *serial), MsgInfo});
    }

    const int memories = ChosenCount(selection_.choice);
    BoardRunReport::Expectation expectation;
    expectation.device = request_.chip;
    expectation.choice = selection_.choice;
    switch (request_.command) {
    // Run mode's record is a device-type setting, which produces no completion.
    case BoardCommand::RunMode: expectation.completions = 0; break;
    case BoardCommand::Ping:
    case BoardCommand::Identify:
    case BoardCommand::FirmwareChecksum: expectation.completions = 1; break;
    case BoardCommand::Write:
        // For example, write with verify on code and data expects 4 completions, 2 of them verify
        // records.
        expectation.completions = request_.verifyAfterWrite ? 2 * memories : memories;
        expectation.verifyRecords = request_.verifyAfterWrite ? memories : 0;
        break;
    case BoardCommand::Verify:
        expectation.completions = memories;
        expectation.verifyRecords = memories;
        break;
    default: expectation.completions = memories; break;
    }
    // A macro replaces this expectation with what QueueMacro counted.
    report_.emplace(expectation);

    int exitCode = kExitOk;
    // A Ctrl+C before this chip ends it without opening the port.
    if (Interrupts() > 0) {
        exitCode = Note(kExitCancelled, "cancelled before the board was asked anything");
    } else {
        HandOverSink sink;
        CancelFlag cancel{0};
        // The worker is handed the fixed device path each time it asks.
        const PortTarget target{devicePath_, DefaultPortPath};
        CCommandQueue queue([target] { return target; });  // stops its worker before the sink goes
        // Wakes Take at the run's end instead of leaving it to the poll interval.
        queue.SetRunEndedListener([&sink] { sink.RunEnded(); });
        {
            // Records are queued with interrupts blocked.
            const terminal::InterruptsBlocked blocked;
            if (request_.command == BoardCommand::Macro) report_.emplace(QueueMacro(queue, cancel, sink));
            else QueueRecords(queue, cancel, sink);
        }
        exitCode = WaitForWorker(queue, cancel, sink);
        // The reason names the device; without one, the device is all there is to say. A
        // connection that broke off mid-run has its reason in the log already.
        const std::string reason = queue.LastPortError();
        if (report_->PortFailed()) {
            portError_ = reason.empty() ? devicePath_ : reason;
            printer_.Line("korvanectl: " + portError_);
        } else if (!reason.empty()) {
            portError_ = reason;
        }
        // The log's bare "No response from the board" lines say nothing of where the board was
        // looked for. Said at the end, when it is sure that nothing ever answered (a board may
        // miss the opening reset and answer the rest); once, however many chips follow. A
        // connection that broke off has said why, and the board is not to blame.
        if (report_->NothingAnswered() && reason.empty() && !silenceExplained_) {
            silenceExplained_ = true;
            printer_.Line("korvanectl: " + NoBoardAnsweredText(request_.port, devicePath_, portOrigin_,
                                                                  request_.command != BoardCommand::Ping));
        }
    }

    if (request_.command == BoardCommand::Write) {
        // A port that did not open touched no chip.
        if (!report_->PortFailed()) counters_.Count(exitCode == kExitOk);
        if (serial && exitCode == kExitOk) {
            std::string why;
            // The batch must record the number as used, and a failure to do so ends with a file
            // error.
            if (!session_.serials->Used(*serial, why)) return Note(kExitFile, why);
            serialsUsed_.push_back(*serial);
        } else if (serial) {
            // The number was not used: the next chip gets it.
            session_.serials->GiveBack(*serial);
        }
    }
    return exitCode;
}

bool BoardRun::BoardAnswers() {
    // The check's lines are never drained, so nothing is printed for it.
    HandOverSink sink;  // the check's own lines are not worth showing every poll
    CancelFlag cancel{0};
    const PortTarget target{devicePath_, DefaultPortPath};
    CCommandQueue queue([target] { return target; });
    {
        const terminal::InterruptsBlocked blocked;
        queue.AddCommand(PlainRecord(CMD_CHECK_CONNECTION, cancel, sink));
    }
    // Waits at most an hour for the single check.
    queue.WaitForRunEnd(std::chrono::hours(1));
    return queue.GetExitCode() == kWorkerSucceeded;
}

bool BoardRun::WaitForBoardToReturn() {
    constexpr auto kPause = std::chrono::milliseconds(300);
    printer_.Line("korvanectl: waiting for the next chip (the board stops answering, then answers again)");
    // First waits while the board answers, then while it is silent. Returns true once it answers
    // again, or false on any Ctrl+C.
    for (const bool answering : {true, false}) {
        while (BoardAnswers() == answering) {
            // A 300 ms pause taken in poll steps, so a Ctrl+C is seen within one interval of the
            // pause.
            for (auto waited = std::chrono::milliseconds(0); waited < kPause; waited += kPollInterval) {
                if (Interrupts() > 0) return false;
                std::this_thread::sleep_for(kPollInterval);
            }
        }
        if (Interrupts() > 0) return false;
    }
    return true;
}

int BoardRun::Finish(int exitCode) {
    // Only a successful read saves its file. A refusal to replace the file fails with the question
    // quoted.
    if (request_.command == BoardCommand::Read && exitCode == kExitOk) {
        const FileResult saved = SaveDocument(image_, request_.file, prompter_);
        if (saved.status == FileResult::Status::Refused)
            return Fail(kExitFile, prompter_.lastQuestion + " Not confirmed: pass --yes to answer Yes.");
        if (!saved.IsOk()) return Fail(kExitFile, saved.message);
    }
    return Report(exitCode);
}

int BoardRun::Run() {
    // A failed Prepare has already reported itself.
    if (const int prepared = Prepare(); prepared != kExitOk) return prepared;
    return Finish(ProgramChip());
}

}  // namespace

// The names used for the JSON "command" key.
const char* BoardCommandName(BoardCommand command) {
    switch (command) {
    case BoardCommand::Ping: return "ping";
    case BoardCommand::Identify: return "identify";
    case BoardCommand::FirmwareChecksum: return "firmware-checksum";
    case BoardCommand::RunMode: return "run-mode";
    case BoardCommand::Read: return "read";
    case BoardCommand::Write: return "write";
    case BoardCommand::Verify: return "verify";
    case BoardCommand::Erase: return "erase";
    case BoardCommand::BlankCheck: return "blank-check";
    case BoardCommand::Macro: return "macro";
    }
    return "";
}

int RunBoardCommand(const Console& console, const BoardRequest& request, const BoardSession& session) {
    return BoardRun(console, request, session).Run();
}

// For callers that drive Prepare, ProgramChip, WaitForBoardToReturn and Finish themselves.
std::unique_ptr<PortRun> MakePortRun(const Console& console, const BoardRequest& request, const BoardSession& session) {
    return std::make_unique<BoardRun>(console, request, session);
}

// Resolves each --port as its own run would and returns a message for the first two that name one
// device, or an empty text. Ports that do not resolve are skipped.
std::string RepeatedPort(const std::vector<std::string>& ports) {
    std::vector<std::pair<std::string, std::string>> seen;  // device, as given
    for (const std::string& port : ports) {
        std::string error;
        int exitCode = kExitOk;
        const std::optional<std::string> path = DevicePathFor(port, error, exitCode);
        if (!path) continue;  // its own run reports it
        std::string device;
        if (std::string ignored; const auto address = ParseNetworkAddress(*path, ignored)) {
            // rfc2217:// and tcp:// to one server port are one port too.
            device = "network " + address->Endpoint();
        } else {
            // Through links too: a by-id name and the tty it points at are one device.
            std::error_code unresolved;
            // weakly_canonical resolves links as far as the path exists. On an error the path is
            // compared as given, so COM1 mapped to /dev/ttyS0 and /dev/ttyS0 itself still match.
            device = std::filesystem::weakly_canonical(*path, unresolved).string();
            if (unresolved) device = *path;
        }
        const auto same = std::find_if(seen.begin(), seen.end(), [&](const auto& s) { return s.first == device; });
        // The message quotes both ports as the user spelled them.
        if (same != seen.end()) return "--port " + same->second + " and --port " + port + " name the same port";
        seen.emplace_back(device, port);
    }
    return {};
}

}  // namespace korvane::tools
