#pragma once

#include <cstdint>
#include <string>

namespace korvane {

// What the progress window shows during a read, write or verify.
struct ProgressModel {
    enum Kind { Reading = 0, Writing = 1, Verifying = 2 };

    bool shown = false;
    Kind kind = Reading;
    std::string name;    // the document's path, or its title
    std::string status;  // e.g. "Writing...", "Done"
    std::uint32_t total = 0;
    std::uint32_t done = 0;
    bool hideEnabled = true;
    bool cancelled = false;  // the transfer saw the cancel flag and stopped

    std::string TitleLine() const;   // "Reading...", "Writing : <name>", "Verifying : <name>"
    std::string StatusLine() const;  // "Status : <status>"
    std::string CountLine() const;   // "Cells transfered : <done> of <total>"

    bool operator==(const ProgressModel&) const = default;
};

}  // namespace korvane
