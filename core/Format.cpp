/*
 * Turns times, durations, byte counts, flags and integers into display or file text, and parses
 * durations and integers back. The only shared state is RandomLetters' generator and its lock,
 * which last for the whole process. Both parsers walk the UTF-8 bytes of the text digit by digit
 * and report failure through their result, without throwing.
 */
#include "core/Format.h"

#include <cctype>
#include <chrono>
#include <climits>
#include <mutex>
#include <random>
#include <string>

namespace {

// FromCDouble formats in the C locale, so the decimal mark is '.' under any user locale, always
// with two places.
wxString TwoDecimals(float value)
{
    return wxString::FromCDouble(value, 2);
}

}  // namespace

wxString FormatDateTime(const wxDateTime& when)
{
    const wxDateTime::Tm tm = when.GetTm(wxDateTime::Local);
    // Hours 13 to 23 lose 12, while 0 and 12 stay as they are; the suffix is taken from the
    // unconverted hour, so 00:30 reads 00:30AM and 12:30 reads 12:30PM.
    const int hour = tm.hour > 12 ? tm.hour - 12 : tm.hour;
    return wxString::Format("%d-%02d-%02d - %02d:%02d:%02d%s", tm.year, tm.mon + 1, tm.mday, hour,
                            tm.min, tm.sec, tm.hour < 12 ? "AM" : "PM");
}

wxString FormatDuration(int32_t seconds)
{
    // Example: 90061 seconds gives 25 hours, (90061 - 90000) / 60 = 1 minute and 1 second, so
    // "25:01:01".
    const long hours = seconds / 3600;
    const long minutes = (seconds - hours * 3600) / 60;
    return wxString::Format("%02ld:%02ld:%02ld", hours, minutes, static_cast<long>(seconds % 60));
}

bool ParseDuration(const wxString& text, int64_t& seconds)
{
    // Hours of up to 9 digits cannot overflow; two digits each for the
    // minutes and seconds, below 60.
    const std::string bytes = text.ToStdString(wxConvUTF8);
    // Hours, minutes and seconds; `seconds` is assigned only after every check has passed.
    int64_t parts[3] = {0, 0, 0};
    size_t pos = 0;
    for (size_t part = 0; part < 3; ++part) {
        // Each part after the first must be preceded by a colon, so a missing colon, or text that
        // ends there, fails.
        if (part > 0 && (pos >= bytes.size() || bytes[pos++] != ':'))
            return false;
        const size_t start = pos;
        for (; pos < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[pos])); ++pos)
            parts[part] = parts[part] * 10 + (bytes[pos] - '0');
        const size_t digits = pos - start;
        // Hours take 1 to 9 digits, and minutes and seconds exactly two digits below 60, so
        // "1:5:00" and "1:60:00" both fail.
        if (digits == 0 || (part == 0 ? digits > 9 : digits != 2 || parts[part] >= 60))
            return false;
    }
    // Trailing text such as "1:00:00x" fails.
    if (pos != bytes.size())
        return false;
    // For "125:03:09": 125*3600 + 3*60 + 9 = 450189.
    seconds = parts[0] * 3600 + parts[1] * 60 + parts[2];
    return true;
}

wxString FormatFileSize(uint64_t bytes)
{
    constexpr uint64_t kMiB = 1048576;
    constexpr uint64_t kGiB = 1073741824;
    const float count = static_cast<float>(bytes);
    // Below 1 MiB the size is shown in KB, so 512 bytes reads "0.50 KB"; up to and including 1 GiB
    // it is shown in MB, so 1073741824 bytes reads "1024.00 MB".
    if (bytes < kMiB)
        return TwoDecimals(count / 1024.0f) + " KB";
    if (bytes <= kGiB)
        return TwoDecimals(count / 1048576.0f) + " MB";
    return TwoDecimals(count / 1073741824.0f) + " GB";
}

wxString TimestampName()
{
    return TimestampName(wxDateTime::Now());
}

wxString TimestampName(const wxDateTime& when)
{
    const wxDateTime::Tm tm = when.GetTm(wxDateTime::Local);
    // The fields are zero-padded with the largest first, so for four-digit years these names sort
    // as text in time order.
    return wxString::Format("%04d-%02d-%02d-%02d-%02d-%02d", tm.year, tm.mon + 1, tm.mday, tm.hour,
                            tm.min, tm.sec);
}

wxString RandomLetters(int count)
{
    // The function statics are initialised once, even under concurrent first calls; the mutex then
    // serialises use of the shared mt19937, which is not thread-safe by itself.
    static std::mutex mutex;
    static std::mt19937 generator = [] {
        std::random_device device;
        const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
        // Seeded from two random_device draws plus the low and high 32 bits of the steady clock's
        // tick count.
        std::seed_seq seed{device(), device(), static_cast<unsigned>(ticks),
                           static_cast<unsigned>(ticks >> 32)};
        return std::mt19937(seed);
    }();

    static const char letters[] = "abcdefghijklmnopqrstuvwxyz";
    wxString text;
    std::lock_guard<std::mutex> lock(mutex);
    for (int i = 0; i < count; ++i)
        text += letters[generator() % 26];
    return text;
}

int32_t StringToInt(const wxString& text)
{
    const std::string bytes = text.ToStdString(wxConvUTF8);
    size_t pos = 0;
    while (pos < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[pos])))
        ++pos;
    bool negative = false;
    if (pos < bytes.size() && (bytes[pos] == '+' || bytes[pos] == '-'))
        negative = bytes[pos++] == '-';

    int64_t value = 0;
    bool anyDigit = false;
    for (; pos < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[pos])); ++pos) {
        anyDigit = true;
        value = value * 10 + (bytes[pos] - '0');
        // Stopping once the value passes 2147483648 keeps the int64 from overflowing, while
        // "-2147483648" is still allowed, since it needs one more than INT32_MAX before the sign
        // is applied.
        if (value > static_cast<int64_t>(INT32_MAX) + 1)
            return 0;
    }
    if (!anyDigit)
        return 0;
    value = negative ? -value : value;
    // "+2147483648" fails here and gives 0; "-2147483648" becomes INT32_MIN and passes.
    if (value > INT32_MAX || value < INT32_MIN)
        return 0;
    return static_cast<int32_t>(value);
}

bool StringToBool(const wxString& text)
{
    // Any other text, "false" and " 0" included, is true.
    return !(text.empty() || text == "0");
}

wxString BoolToString(bool value)
{
    return value ? "1" : "0";
}

wxString IntToString(int32_t value)
{
    return wxString::Format("%d", value);
}
