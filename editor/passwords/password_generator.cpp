/*
 * Turns a choice of character sets into a dictionary, draws random passwords from it and rates how
 * many passwords of that length exist. Both the draw and the estimate start from
 * buildDictionary(), so the figure shown matches the characters drawn. Text is handled as UTF-32,
 * where one element is one character, and becomes UTF-8 only on output.
 */
#include "password_generator.h"

#include "editor/ui/translatable.h"
#include "package/codepage.h"

#include <sodium.h>

#include <cmath>
#include <limits>

namespace zord::passwords {

// The order must match the CharSet positions, because buildDictionary() uses the mask's bit number
// as index here. A character must not occur twice: it would be drawn more often and would inflate
// the dictionary size used by the estimate.
const std::array<CharSetInfo, kCharSetCount> kCharSets = {{
    {txNoop("lower case alphas [a-z]"), U"abcdefghijklmnopqrstuvwxyz", keys::GeneratorLowCase},
    {txNoop("upper case alphas [A-Z]"), U"ABCDEFGHIJKLMNOPQRSTUVWXYZ", keys::GeneratorUpCase},
    {txNoop("numbers [0-9]"), U"0123456789", keys::GeneratorNum},
    {txNoop("characters [~!@#...]"), U" `~!@#$%^&*()-_+={}[]:;|\\?><", keys::GeneratorChar},
    {txNoop("extended set [\u0457-\u042F]"),
     U"\u0430\u0431\u0432\u0433\u0434\u0438\u0439\u0435\u0451\u044B\u0456\u0457\u0454\u0436\u0437\u043A\u043B\u043C"
     U"\u043D\u043E\u043F\u0440\u0441\u0442\u0443\u0444\u0445\u0446\u0447\u0448\u0449\u044D\u044E\u044F\u044C\u044A"
     U"\u0410\u0411\u0412\u0413\u0414\u0418\u0419\u0415\u0401\u042B\u0406\u0407\u0404\u0416\u0417\u041A\u041B\u041C"
     U"\u041D\u041E\u041F\u0420\u0421\u0422\u0423\u0424\u0425\u0426\u0427\u0428\u0429\u042D\u042E\u042F\u042C\u042A",
     keys::GeneratorExt},
}};

CharSetMask effectiveSets(CharSetMask sets) {
    if (sets.none()) sets.set(SetLowCase);
    return sets;
}

std::u32string buildDictionary(CharSetMask sets) {
    sets = effectiveSets(sets);
    std::u32string dictionary;
    for (int i = 0; i < kCharSetCount; ++i)
        if (sets.test(i)) dictionary += kCharSets[i].chars;
    return dictionary;
}

// The limits are tested before the cast, since converting a double outside the range of int is
// undefined. So 12.9 gives 12, 9.99 gives 10 and 250.7 gives 250.
int clampLength(double length) {
    if (!(length >= kMinPasswordLength)) return kMinPasswordLength;  // also NaN
    if (length >= kMaxPasswordLength) return kMaxPasswordLength;
    return static_cast<int>(std::trunc(length));
}

std::optional<std::u32string> generatePassword(const std::u32string& dictionary, int length) {
    if (sodium_init() < 0) return std::nullopt;
    // Binding the temporary dictionary to a const reference keeps it alive to the end of the
    // function.
    const std::u32string& from = dictionary.empty() ? buildDictionary({}) : dictionary;
    const int count = length < 1 ? 1 : length;
    std::u32string password;
    password.reserve(static_cast<std::size_t>(count));
    // randombytes_uniform avoids the bias a plain modulo would give to the first characters of the
    // dictionary.
    for (int i = 0; i < count; ++i) password += from[randombytes_uniform(static_cast<std::uint32_t>(from.size()))];
    return password;
}

namespace {

constexpr std::uint64_t kExactLimit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());

// n^L compared with 10^k: negative, zero or positive. Exact when n is a power of ten, where equality occurs.
int compareWithPowerOfTen(std::uint64_t n, int length, int k) {
    // Strips the factors of ten: n = 100 leaves rest 1 and tens 2, so 100^9 is compared as 18
    // against k in whole numbers. A rounded logarithm could fall on the wrong side of such an
    // equality.
    int tens = 0;
    std::uint64_t rest = n;
    while (rest >= 10 && rest % 10 == 0) {
        rest /= 10;
        ++tens;
    }
    if (rest == 1) {
        const long long e = static_cast<long long>(tens) * length;
        return e < k ? -1 : (e > k ? 1 : 0);
    }
    const long double lg = static_cast<long double>(length) * std::log10(static_cast<long double>(n));
    return lg < k ? -1 : 1;
}

}  // namespace

Estimate estimateFor(std::uint64_t n, int length) {
    if (n < 1) n = 1;
    if (length < 1) length = 1;
    Estimate e;
    std::uint64_t value = 1;
    bool fits = true;
    for (int i = 0; i < length && fits; ++i) {
        // Dividing the limit tests the next product without computing it, so value never wraps.
        // For n = 10, length 18 still fits; at length 19 the value 10^18 exceeds limit / 10 and
        // the loop ends.
        if (value > kExactLimit / n)
            fits = false;
        else
            value *= n;
    }
    if (fits && value <= kExactLimit) {
        e.exact = true;
        e.count = value;
    } else {
        // Splits the logarithm into exponent and mantissa. For n = 62 and length 20 it is about
        // 35.848, giving exponent 35 and mantissa 7.04, so 70 tenths.
        const long double lg = static_cast<long double>(length) * std::log10(static_cast<long double>(n));
        long double exponent = std::floor(lg);
        long double mantissa = std::pow(10.0L, lg - exponent);
        long double tenths = std::round(mantissa * 10.0L);
        // A mantissa such as 9.96 rounds to 100 tenths, which would need two digits before the
        // decimal sign; it becomes 1.0 with the next exponent.
        if (tenths >= 100.0L) {
            tenths = 10.0L;
            exponent += 1.0L;
        }
        e.mantissaTenths = static_cast<int>(tenths);
        e.exponent = static_cast<int>(exponent);
    }
    // The shadow is tight from 10^17 to 10^100 inclusive and wide outside. 26^12 is about 9.5 *
    // 10^16, so it gets blur 4 and red; 62^20 gets blur 2 and green.
    e.blur = (compareWithPowerOfTen(n, length, 17) >= 0 && compareWithPowerOfTen(n, length, 100) <= 0) ? 2 : 4;
    if (compareWithPowerOfTen(n, length, 18) < 0)
        e.colour = ShadowColour::Red;
    else if (compareWithPowerOfTen(n, length, 33) < 0)
        e.colour = ShadowColour::Yellow;
    else if (compareWithPowerOfTen(n, length, 80) <= 0)
        e.colour = ShadowColour::Green;
    else
        e.colour = ShadowColour::Lime;
    return e;
}

Estimate crackEstimate(CharSetMask sets, int length) {
    return estimateFor(buildDictionary(sets).size(), length);
}

std::string formatEstimateNumber(const Estimate& estimate, std::string_view thousands, std::string_view decimal) {
    if (estimate.exact) {
        const std::string digits = std::to_string(estimate.count);
        std::string text;
        for (std::size_t i = 0; i < digits.size(); ++i) {
            // A separator goes in wherever the digits left are a multiple of three: 1234567 has 6
            // left at i = 1 and 3 at i = 4, giving 1,234,567.
            if (i > 0 && (digits.size() - i) % 3 == 0) text += thousands;
            text += digits[i];
        }
        return text;
    }
    std::string exponent = std::to_string(estimate.exponent < 0 ? -estimate.exponent : estimate.exponent);
    while (exponent.size() < 3) exponent.insert(exponent.begin(), '0');
    std::string text;
    // mantissaTenths lies within 10..99, so each half is one digit: 70 with exponent 35 reads
    // 7.0E+035.
    text += static_cast<char>('0' + estimate.mantissaTenths / 10);
    text += decimal;
    text += static_cast<char>('0' + estimate.mantissaTenths % 10);
    text += 'E';
    text += estimate.exponent < 0 ? '-' : '+';
    text += exponent;
    return text;
}

std::string toUtf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) qx::appendUtf8(out, c);
    return out;
}

}  // namespace zord::passwords
