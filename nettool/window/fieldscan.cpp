#include "nettool/window/fieldscan.h"

#include <cctype>
#include <climits>

namespace
{

int digitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // 99 is above any base up to 16, so the digit loop stops at any other character.
    return 99;
}

// One number at `p`; false when there is none. Moves `p` behind it.
bool scanNumber(const char*& p, int base, int maxDigits, int& value)
{
    while (std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    const char* q = p;
    int width = 0;
    bool negative = false;
    if (*q == '+' || *q == '-') {
        negative = *q == '-';
        ++q;
        ++width;
    }
    long long magnitude = 0;
    int digits = 0;
    // The width counts a sign too, as an sscanf width does: with maxDigits 2, "-5f" reads only
    // "-5".
    while ((maxDigits == 0 || width < maxDigits) && digitValue(*q) < base) {
        // Once the magnitude is too large to multiply safely it stops growing, and later digits
        // are still consumed.
        if (magnitude <= LLONG_MAX / base)
            magnitude = magnitude * base + digitValue(*q);
        ++q;
        ++width;
        ++digits;
    }
    if (digits == 0)
        return false;
    // The negative limit is one larger, so "-2147483648" gives INT_MIN and "-99999999999"
    // saturates there.
    const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    if (magnitude > limit)
        magnitude = limit;
    value = static_cast<int>(negative ? -magnitude : magnitude);
    p = q;
    return true;
}

} // namespace

int scanFields(const char* text, const char* separators, int base, int maxDigits, int* out,
               int count)
{
    const char* p = text;
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            if (*p != separators[i - 1])
                return i;
            ++p;
        }
        int value = 0;
        if (!scanNumber(p, base, maxDigits, value))
            return i;
        out[i] = value;
    }
    return count;
}
