/*
 * Formats printf-style arguments into a string in two passes: one measures the length, one writes.
 */
#include "platform/TextFormat.h"

#include <cstdarg>
#include <cstdio>

namespace quorvilander {

std::string formatText(const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    std::va_list measuring;
    // The measuring vsnprintf uses up its list, so it gets a copy and the original is kept for the
    // write.
    va_copy(measuring, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, measuring);
    va_end(measuring);
    std::string text;
    // A negative length (a formatting error) or zero leaves the text empty.
    if (length > 0) {
        text.resize(static_cast<std::size_t>(length));
        std::vsnprintf(text.data(), text.size() + 1, format, arguments);
    }
    va_end(arguments);
    return text;
}

}  // namespace quorvilander
