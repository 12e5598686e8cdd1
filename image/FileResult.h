#pragma once

#include <string>
#include <utility>

namespace korvane {

// The outcome of a load or save. The message is the text already shown to the user,
// kept for the callers that report it their own way (silent runs, command-line tools).
struct FileResult {
    enum class Status { Ok, Refused, Failed };

    Status status = Status::Ok;
    std::string message;
    // A load: the file's bytes when it was read whole; a save: the bytes written. A caller
    // that keeps the file's content, to tell a change on disk from its own save, need not
    // read the file again. Empty otherwise.
    std::string content;

    static FileResult Ok() { return {}; }
    static FileResult Refused(std::string text = {}) { return {Status::Refused, std::move(text), {}}; }
    static FileResult Failed(std::string text) { return {Status::Failed, std::move(text), {}}; }
    bool IsOk() const { return status == Status::Ok; }
};

}  // namespace korvane
