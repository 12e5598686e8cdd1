#pragma once

#include "ProgramStatus.h"
#include "image/HexDoc.h"
#include "image/IntelHex.h"
#include "image/TextLines.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace korvane::testing {

// gputils' programs as the build found them; empty when absent.
inline const std::string kGpdasm = GPDASM;
inline const std::string kGpasm = GPASM;

struct ProgramOutput {
    int exitCode = -1;
    std::string out;  // stdout and stderr together
};

// Runs a shell command line (arguments already quoted where needed) and collects its output.
inline ProgramOutput RunCommand(const std::string& command) {
    ProgramOutput result;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return result;
    char buffer[8192];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) result.out.append(buffer, n);
    const int status = ::pclose(pipe);
    result.exitCode = ExitCodeOf(status);
    return result;
}

// The image as an Intel HEX file in the folder.
inline std::filesystem::path WriteHexFile(const TempFolder& folder, const std::string& name, const CHexDoc& doc) {
    StringLineSink sink;
    WriteIntelHex(doc, sink);
    return folder.Write(name, sink.Text());
}

// Puts word w of Code at bytes 2w and 2w+1, high byte first, and marks it defined.
inline void SetCodeWord(CHexDoc& doc, std::uint32_t w, std::uint16_t word) {
    ImageMemory& code = doc.Code();
    code.bytes[2 * w] = static_cast<std::uint8_t>(word >> 8);
    code.bytes[2 * w + 1] = static_cast<std::uint8_t>(word & 0xFF);
    code.marks[2 * w] = code.marks[2 * w + 1] = CellMark::MarkDefined;
}

}  // namespace korvane::testing
