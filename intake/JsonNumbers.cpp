/*
 * Scans JSON text once, skipping strings and their escapes, and rejects it at the first run of
 * digits too long for its place; a dot, sign or letter starts a new run.
 */
#include "intake/JsonNumbers.h"

namespace corandel
{

bool jsonNumbersFit (const juce::String& text)
{
    constexpr int kMaxDigits = 18, kMaxExponentDigits = 4;
    bool inString = false, escaped = false, inExponent = false;
    int run = 0;
    char before = 0;
    for (const char* p = text.toRawUTF8(); *p != 0; ++p)
    {
        const char c = *p;
        if (inString)
        {
            if (escaped)          escaped = false;
            else if (c == '\\')   escaped = true;
            else if (c == '"')    inString = false;
            continue;
        }
        if (c >= '0' && c <= '9')
        {
            // Settled at a run's first digit by looking back over an optional sign: in 1e-25 the 2
            // follows '-', and the 'e' before it marks an exponent.
            if (run == 0)
                inExponent = before == 'e' || before == 'E'
                             || ((before == '+' || before == '-') && p - 2 >= text.toRawUTF8()
                                 && (p[-2] == 'e' || p[-2] == 'E'));
            if (++run > (inExponent ? kMaxExponentDigits : kMaxDigits))
                return false;
        }
        else
        {
            run = 0;
            if (c == '"')
                inString = true;
        }
        before = c;
    }
    return true;
}

} // namespace corandel
