/*
 * Walks a text one sequence at a time: the lead byte fixes the length and the range allowed for
 * the second byte, and a result of 0 ends the walk as invalid.
 */
#include "Utf8Validation.h"

namespace Karvo::Pelorin
{

std::size_t utf8SequenceLength (const unsigned char* text, std::size_t index, std::size_t size) noexcept
{
    const auto lead = text[index];

    if (lead < 0x80)
        return 1;

    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;

    if (lead >= 0xC2 && lead <= 0xDF)
    {
        length = 2;
    }
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        length = 3;
        // After E0, a second byte below A0 would spell a value under U+0800 that fits in two
        // bytes; after ED, one above 9F would spell a surrogate, as ED A0 80 does U+D800.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    }
    else
    {
        return 0;
    }

    // Counting the bytes left cannot wrap while index is below size, which the loop in isValidUtf8
    // ensures. E2 82 at the end leaves 2 of 3 and gives 0.
    if (size - index < length)
        return 0;

    for (std::size_t k = 1; k < length; ++k)
    {
        const auto c = text[index + k];

        if (c < (k == 1 ? low : 0x80) || c > (k == 1 ? high : 0xBF))
            return 0;
    }

    return length;
}

bool isValidUtf8 (const char* rawText, std::size_t size) noexcept
{
    const auto* text = reinterpret_cast<const unsigned char*> (rawText);

    for (std::size_t i = 0; i < size;)
    {
        const auto length = utf8SequenceLength (text, i, size);

        if (length == 0)
            return false;

        i += length;
    }

    return true;
}

} // namespace Karvo::Pelorin
