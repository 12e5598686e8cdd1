/*
 * Builds the progress window's three text lines from the model's fields; the Reading title leaves
 * the name out.
 */
#include "operations/ProgressModel.h"

#include "image/Prompter.h"

namespace korvane {

std::string ProgressModel::TitleLine() const {
    switch (kind) {
    case Writing: return "Writing : " + name;
    case Verifying: return "Verifying : " + name;
    case Reading: break;
    }
    // A kind outside the enum also reads as Reading.
    return "Reading...";
}

std::string ProgressModel::StatusLine() const { return "Status : " + status; }

std::string ProgressModel::CountLine() const { return FormatText("Cells transfered : %u of %u", done, total); }

}  // namespace korvane
