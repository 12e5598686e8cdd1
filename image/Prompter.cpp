/*
 * Formats printf-style text into a string sized by a first, measuring pass over a copy of the
 * arguments.
 */
#include "image/Prompter.h"

#include <cstdarg>
#include <cstdio>

namespace korvane {

std::string FormatText(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list sizing;
    va_copy(sizing, args);
    const int length = std::vsnprintf(nullptr, 0, format, sizing);
    va_end(sizing);
    std::string text(length > 0 ? static_cast<std::size_t>(length) : 0U, '\0');
    // The +1 lets vsnprintf write its terminating null into the string's own end slot.
    if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, args);
    va_end(args);
    return text;
}

}  // namespace korvane
