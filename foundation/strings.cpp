/*
 * Text helpers that cut, trim, compare and format 8-bit strings, and the counter that holds back
 * scan tasks. The splitters share one template that cuts at a separator and passes each piece
 * through gf_trim, and gf_normalizeCommaList rebuilds its text from the comma splitter's tokens.
 * Comparisons that ignore case convert single bytes by ASCII rules, without a locale. The scan
 * part works on two atomics: gf_initScanTasks sets the limit, gf_waitForScanSlot blocks while the
 * count has reached it, and gf_scanTaskDone lowers the count by one. Until gf_initScanTasks has
 * run the limit is 1.
 */
#include "foundation/strings.h"

#include "foundation/clock.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <thread>

#include <fmt/format.h>

const std::string g_emptyText;
const std::string g_blank = " ";
const std::string g_lineFeed = "\n";
const std::string g_pluralSuffix = "s";
const std::string g_trimSet = " \t\n\r";
const std::string g_towPrefix = "TOW ";

std::atomic<int> g_scanTaskCount{0};
std::atomic<int> g_scanTaskLimit{1};

namespace {

// Indexed by the unsigned value of a byte: a plain char may be negative from 0x80 upwards and
// would index outside the table. It marks the same four characters as g_trimSet, so change both
// together.
constexpr std::array<bool, 256> k_trimTable = [] {
    std::array<bool, 256> table{};
    table[static_cast<unsigned char>(' ')] = true;
    table[static_cast<unsigned char>('\t')] = true;
    table[static_cast<unsigned char>('\n')] = true;
    table[static_cast<unsigned char>('\r')] = true;
    return table;
}();

bool lf_isTrim(char c) { return k_trimTable[static_cast<unsigned char>(c)]; }

char lf_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Tokens as line reading with the separator gives them: empty tokens between separators stay,
// a separator at the very end adds none, an empty text gives none.
template <class Out>
void lf_split(std::string_view text, char separator, Out& out)
{
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find(separator, start);
        if (end == std::string_view::npos) {
            // Trimming comes after cutting, so a token made only of blanks is kept as an empty
            // one.
            out.push_back(gf_trim(text.substr(start)));
            return;
        }
        out.push_back(gf_trim(text.substr(start, end - start)));
        // For "a;;b;" the tokens are "a", "" and "b": after the last separator start equals the
        // size and the loop ends.
        start = end + 1;
    }
}

} // namespace

std::string gf_trim(std::string_view text)
{
    std::size_t first = 0;
    while (first < text.size() && lf_isTrim(text[first]))
        ++first;
    std::size_t last = text.size();
    // The test against first stops this loop on a text of blanks only, which then gives an empty
    // string.
    while (last > first && lf_isTrim(text[last - 1]))
        --last;
    return std::string(text.substr(first, last - first));
}

std::vector<std::string> gf_splitSemicolon(std::string_view text)
{
    std::vector<std::string> tokens;
    tokens.reserve(16);
    lf_split(text, ';', tokens);
    return tokens;
}

std::vector<std::string> gf_splitComma(std::string_view text)
{
    std::vector<std::string> tokens;
    tokens.reserve(24);
    lf_split(text, ',', tokens);
    return tokens;
}

std::list<std::string> gf_splitCommaSortedUnique(std::string_view text)
{
    std::list<std::string> tokens;
    lf_split(text, ',', tokens);
    // unique() drops only neighbouring equals, so the sort has to come first. "b, a,b" becomes
    // "a", "b"; the comparison is by bytes and respects case.
    tokens.sort();
    tokens.unique();
    return tokens;
}

void gf_normalizeCommaList(std::string& text)
{
    // A text without such characters stays exactly as it is, even with a comma at the end: "a,b,"
    // is kept, while "a, b," is rebuilt as "a,b".
    if (std::none_of(text.begin(), text.end(), lf_isTrim))
        return;
    std::string joined;
    // A flag is used instead of testing joined for emptiness, because an empty first token still
    // needs its comma: " ,a" becomes ",a".
    bool first = true;
    for (const std::string& token : gf_splitComma(text)) {
        if (!first)
            joined += ',';
        joined += token;
        first = false;
    }
    text = std::move(joined);
}

std::string gf_splitAtColon(std::string_view text, std::string& second)
{
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
        second.clear();
        return std::string(text);
    }
    const std::string_view rest = text.substr(colon + 1);
    if (rest.find(':') == std::string_view::npos)
        second = std::string(rest);
    return std::string(text.substr(0, colon));
}

std::string gf_pathElementText(std::string_view text)
{
    constexpr std::string_view open = "<Path>";
    constexpr std::string_view close = "</Path>";
    const std::size_t o = text.find(open);
    const std::size_t c = text.find(close);
    if (o == std::string_view::npos || c == std::string_view::npos)
        return {};
    const std::size_t start = o + open.size();
    // Both tags are searched from the start of the text, so the closing one may come first. Then
    // everything after the opening tag is returned: "</Path><Path>x" gives "x".
    if (c < start)
        return std::string(text.substr(start));
    return std::string(text.substr(start, c - start));
}

// Only b is converted, so the order of the arguments matters: a lower-case letter in a never
// matches.
bool gf_equalsUpperCased(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != lf_upper(b[i]))
            return false;
    return true;
}

bool gf_equalsWithStar(std::string_view text, std::string_view other)
{
    // The size test runs first, so back() is never called on an empty text. "AB" matches "AB*",
    // and an empty text matches "*".
    return other.size() == text.size() + 1 && other.back() == '*' && other.substr(0, text.size()) == text;
}

// Zero takes the plural; one and negative numbers do not.
std::string gf_pluralS(int n) { return (n == 1 || n < 0) ? std::string() : g_pluralSuffix; }

std::string gf_starBanner(std::int64_t width, std::int64_t extra, bool lineEndBefore, bool lineEndAfter,
                          std::string_view text)
{
    std::int64_t n = width + extra;
    // An even n lets both sides carry the same number of stars.
    if (n % 2 != 0)
        ++n;
    n = std::max<std::int64_t>(n, 0);
    std::string banner;
    if (lineEndBefore)
        banner += '\n';
    const auto length = static_cast<std::int64_t>(text.size());
    if (text.empty()) {
        banner.append(static_cast<std::size_t>(n), '*');
    } else if (length + 2 < n) {
        // n counts the stars and the two blanks, and the text comes on top. Width 10 and extra 1
        // make n 12, so "ABCD" gets 5 stars on each side and the banner has 16 characters. n is
        // even and above 2 here, so each side has at least one star.
        const auto side = static_cast<std::size_t>(n / 2 - 1);
        banner.append(side, '*');
        banner += ' ';
        banner += text;
        banner += ' ';
        banner.append(side, '*');
    } else {
        banner += text;
    }
    if (lineEndAfter)
        banner += '\n';
    return banner;
}

std::string gf_floatText(float value)
{
    const float remainder = std::fmod(value, 1.0f);
    // 2.0 becomes "2" and 2.5 becomes "2.5". An infinite value leaves a NaN remainder, so it takes
    // this branch together with NaN itself.
    if (remainder != 0 || std::isnan(remainder))
        return fmt::format("{:.1F}", value);
    return fmt::format("{:.0f}", value);
}

bool gf_matchesIcase(std::string_view text, std::string_view pattern)
{
    if (pattern.size() > text.size())
        return false;
    const auto it = std::search(text.begin(), text.end(), pattern.begin(), pattern.end(),
                                [](char a, char b) { return lf_upper(a) == lf_upper(b); });
    // An empty pattern is found at the start, which in an empty text is also the end; the second
    // test makes that count as a match.
    return it != text.end() || pattern.empty();
}

bool gf_removeFileIfExists(const std::filesystem::path& path)
{
    namespace fs = std::filesystem;
    // symlink_status looks at a link itself, so a link whose target is gone is still found and
    // removed.
    if (!fs::exists(fs::symlink_status(path)))
        return true;
    return fs::remove(path);
}

void gf_initScanTasks()
{
    g_scanTaskCount.store(0);
    const unsigned hardware = std::thread::hardware_concurrency();
    // hardware_concurrency may give 0 when the number is unknown. A limit of 0 would keep
    // gf_waitForScanSlot looping even with no task running.
    g_scanTaskLimit.store(hardware == 0 ? 1 : static_cast<int>(hardware));
}

void gf_scanTaskDone() { g_scanTaskCount.fetch_sub(1); }

void gf_waitForScanSlot()
{
    // The count is only read here, not raised, so returning does not reserve a slot.
    while (g_scanTaskCount.load() >= g_scanTaskLimit.load())
        gf_sleepUntil(gf_steadyNow() + std::chrono::microseconds(10));
}
