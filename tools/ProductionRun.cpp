/*
 * Runs one board command on one or more ports at once, each port on its own thread, either once,
 * once per Enter, or again each time the board check sees the board return. An optional
 * serial-number batch is locked and loaded first, then shared by every port through the session.
 * With several ports, each Port prefixes its error lines with its name under one shared mutex and
 * keeps its JSON result in a string, which is gathered into one document at the end. Each port
 * runs Prepare, then ProgramChip per chip, then Finish.
 */
#include "tools/ProductionRun.h"

#include "operations/SerialNumberBatch.h"
#include "tools/JsonText.h"
#include "tools/Terminal.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <mutex>
#include <sstream>
#include <streambuf>
#include <thread>

namespace korvane::tools {
namespace {

using Json = nlohmann::ordered_json;

// Whole lines to a shared stream, each with its port in front, so the ports' lines never mix.
class PrefixedLines final : public std::streambuf {
public:
    PrefixedLines(std::ostream& target, std::mutex& mutex, std::string prefix)
        : target_(target), mutex_(mutex), prefix_(std::move(prefix)) {}
    // A last line without a newline is still written when the stream is destroyed.
    ~PrefixedLines() override {
        if (!line_.empty()) Emit();
    }
    PrefixedLines(const PrefixedLines&) = delete;
    PrefixedLines& operator=(const PrefixedLines&) = delete;

protected:
    // No buffer is ever set, so every character arrives here; characters collect until a newline,
    // and the line is then written with its prefix in one locked write. EOF is answered as success
    // and nothing is stored.
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        line_ += traits_type::to_char_type(c);
        if (c == '\n') Emit();
        return c;
    }

private:
    // The prefix and the line go out under the shared mutex and are flushed at once, so lines from
    // different ports never interleave.
    void Emit() {
        const std::lock_guard lock(mutex_);
        target_ << prefix_ << line_ << std::flush;
        line_.clear();
    }

    std::ostream& target_;
    std::mutex& mutex_;
    std::string prefix_;
    std::string line_;
};

// One port of the run: its console (prefixed lines, its --json result kept to be gathered)
// and its run.
struct Port {
    // Members are built in declaration order, so lines exists before err writes into it and json
    // before portConsole refers to it. With one port the console's own streams are used directly
    // and no prefix is added.
    Port(const std::string& name, const Console& console, std::mutex& mutex, bool several, const BoardRequest& base,
         const BoardSession& session)
        : lines(console.err, mutex, several ? name + ": " : std::string()),
          err(&lines),
          request(base),
          portConsole{several ? static_cast<std::ostream&>(json) : console.out, several ? err : console.err} {
        request.port = name;
        run = MakePortRun(portConsole, request, session);
    }

    PrefixedLines lines;
    std::ostream err;
    std::ostringstream json;
    BoardRequest request;
    Console portConsole;
    std::unique_ptr<PortRun> run;
    bool prepared = false;
    int worst = kExitOk;

    // A port's messages go through its err stream, so with several ports they carry the port name.
    void Say(const std::string& text) { err << "korvanectl: " << text << std::endl; }
    void Chip(bool repeated) {
        // Keeps the highest exit code over all chips; when repeating, prints the counters after
        // each chip.
        worst = std::max(worst, run->ProgramChip());
        if (repeated) Say(run->Counters().Text());
    }
};

// A chip whose exit code says the run cannot go on: numbers used up or unsaved, bad arguments.
bool Fatal(int exitCode) { return exitCode == kExitFile || exitCode == kExitUsage; }

// The interrupt count, or zero when the session has no counter.
int Interrupts(const BoardSession& session) { return session.interrupts ? session.interrupts->load() : 0; }

// Waits for a line on the input; false at its end or on Ctrl+C.
bool WaitForEnter(std::istream* input, const BoardSession& session) {
    // When an input stream is given, a line read from it counts as Enter; otherwise the terminal
    // wait is used, and an interrupt ends it.
    if (input) {
        std::string line;
        return static_cast<bool>(std::getline(*input, line));
    }
    return terminal::WaitForInputLine(session.interrupts);
}

// The batch of --serial and --serial-file; nothing and an exit code when it cannot be used.
std::unique_ptr<CSerialNumberBatch> LoadBatch(const BoardRequest& request, CSerialNumberLock& lock, std::string& error,
                                              int& exitCode) {
    // exitCode is set before each step so that a failing step returns with the matching code:
    // usage for a missing option or a bad place, file for lock and file errors.
    exitCode = kExitUsage;
    if (request.serialFile.empty()) {
        error = "--serial needs --serial-file FILE, which keeps the next number (create it with a line next=NUMBER)";
        return nullptr;
    }
    // Locked before it is read: another program's numbers are settled first, or refused.
    exitCode = kExitFile;
    if (!lock.Acquire(request.serialFile, error)) return nullptr;
    exitCode = kExitUsage;
    SerialNumberSetting setting;
    if (!LoadSerialNumberFile(request.serialFile, setting, error)) {
        error += " (create it with a line next=NUMBER)";
        exitCode = kExitFile;
        return nullptr;
    }
    // A --serial place overrides the one read from the file, and one of the two must provide a
    // place.
    if (request.serial) {
        setting.place = ParseSerialPlace(*request.serial, error);
        if (!setting.place) {
            error = "--serial " + *request.serial + ": " + error;
            return nullptr;
        }
    }
    if (!setting.place) {
        error = request.serialFile.string() + " names no place for the number: pass --serial MEMORY:ADDRESS:SIZE";
        return nullptr;
    }
    return std::make_unique<CSerialNumberBatch>(request.serialFile, std::move(setting));
}

}  // namespace

int RunOnPorts(const Console& console, const BoardRequest& request, const std::vector<std::string>& ports,
               Repeat repeat, const BoardSession& baseSession, std::istream* input) {
    // The session is copied so that serials and showProgress change only for this run.
    BoardSession session = baseSession;
    CSerialNumberLock batchLock;
    std::unique_ptr<CSerialNumberBatch> batch;
    // Either --serial or --serial-file alone starts loading, so a missing file or place is
    // reported. On failure nothing runs, and with --json a failure object is printed.
    if (request.serial || !request.serialFile.empty()) {
        std::string error;
        int exitCode = kExitOk;
        batch = LoadBatch(request, batchLock, error, exitCode);
        if (!batch) {
            console.err << "korvanectl: " << error << '\n';
            if (request.json)
                console.out << JsonText(Json{{"command", BoardCommandName(request.command)}, {"ok", false},
                                             {"exitCode", exitCode}, {"error", error}})
                            << '\n';
            return exitCode;
        }
        session.serials = batch.get();
    }
    const bool several = ports.size() > 1;
    // Progress is shown only for a single port that runs once.
    if (several || repeat != Repeat::Once) session.showProgress = false;

    std::mutex outputMutex;
    std::vector<std::unique_ptr<Port>> all;
    for (const std::string& name : ports)
        all.push_back(std::make_unique<Port>(name, console, outputMutex, several, request, session));

    // Every port at once, each on a thread of its own; Ctrl+C stays with this thread.
    const auto onEveryPort = [&all](const std::function<void(Port&)>& step) {
        // The threads are started inside the blocked scope and then all joined, so a step has
        // finished on every port before anything after it runs.
        std::vector<std::thread> threads;
        {
            const terminal::InterruptsBlocked blocked;
            for (auto& port : all) threads.emplace_back([&step, &port] { step(*port); });
        }
        for (std::thread& thread : threads) thread.join();
    };

    // The first step on each port is Prepare followed by one chip. With BoardCheck the thread
    // keeps programming each time the board returns, until a fatal code or an interrupt.
    onEveryPort([repeat, &session](Port& port) {
        const int prepared = port.run->Prepare();
        port.prepared = prepared == kExitOk;
        port.worst = prepared;
        if (!port.prepared) return;
        port.Chip(repeat != Repeat::Once);
        if (repeat != Repeat::BoardCheck) return;
        while (!Fatal(port.worst) && Interrupts(session) == 0 && port.run->WaitForBoardToReturn()) port.Chip(true);
    });
    // For OnEnter, the main thread prompts under the output mutex and, after each Enter, programs
    // one more chip on every port still going. It stops at the end of input, at an interrupt, or
    // when no prepared port is free of a fatal code.
    if (repeat == Repeat::OnEnter) {
        const auto anyGoing = [&all] {
            return std::any_of(all.begin(), all.end(), [](const auto& p) { return p->prepared && !Fatal(p->worst); });
        };
        while (anyGoing() && Interrupts(session) == 0) {
            {
                const std::lock_guard lock(outputMutex);
                console.err << "korvanectl: put the next chip in and press Enter (Ctrl+C ends)" << std::endl;
            }
            if (!WaitForEnter(input, session)) break;
            onEveryPort([](Port& port) {
                if (port.prepared && !Fatal(port.worst)) port.Chip(true);
            });
        }
    }

    // Finish runs only on prepared ports and receives their worst code; the run's code is the
    // highest over all ports, unprepared ones included.
    int worst = kExitOk;
    for (auto& port : all) {
        if (port->prepared) port->worst = port->run->Finish(port->worst);
        worst = std::max(worst, port->worst);
    }
    // With several ports, each port's JSON text is parsed back, with exceptions off, into one
    // document. For Write, good and failed counts summed over the ports are added.
    if (several && request.json) {
        Json result{{"command", BoardCommandName(request.command)}, {"ok", worst == kExitOk}, {"exitCode", worst}};
        if (request.command == BoardCommand::Write) {
            std::uint32_t good = 0, failed = 0;
            for (const auto& port : all) {
                good += port->run->Counters().Good();
                failed += port->run->Counters().Failed();
            }
            result["counters"] = Json{{"good", good}, {"failed", failed}};
        }
        Json results = Json::array();
        for (const auto& port : all) results.push_back(Json::parse(port->json.str(), nullptr, false));
        result["ports"] = std::move(results);
        console.out << JsonText(result) << '\n' << std::flush;
    }
    return worst;
}

}  // namespace korvane::tools
