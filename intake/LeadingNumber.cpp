#include "intake/LeadingNumber.h"

#include <charconv>
#include <string>

#include <locale.h>
#include <stdlib.h>

namespace corandel
{

double leadingDouble (const juce::String& text)
{
    return leadingDouble (std::string_view (text.toRawUTF8(), text.getNumBytesAsUTF8()));
}

double leadingDouble (std::string_view text)
{
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end && juce::CharacterFunctions::isWhitespace (*p))
        ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-'))
        negative = *p++ == '-';
    if (p < end && (*p == '+' || *p == '-'))
        return 0.0;   // from_chars would take a second sign

    double value = 0.0;
    const auto [stop, error] = std::from_chars (p, end, value, std::chars_format::general);
    if (error == std::errc::result_out_of_range)
    {
        // strtod saturates (to infinity or towards zero) where from_chars
        // only refuses; the text is known to be one plain decimal number.
        static const locale_t c = ::newlocale (LC_ALL_MASK, "C", nullptr);
        const std::string number (p, stop);
        value = ::strtod_l (number.c_str(), nullptr, c);
    }
    else if (error != std::errc())
        return 0.0;
    return negative ? -value : value;
}

} // namespace corandel
