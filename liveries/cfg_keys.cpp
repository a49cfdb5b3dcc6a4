/*
 * Matches aircraft.cfg lines, IVAO titles and IVAO paths by moving an index over a string view,
 * without allocating until a result is copied. The small helpers fold ASCII case, skip blanks and
 * detect line breaks, and the matchers chain them from left to right and give up at the first
 * mismatch. Failure is an empty result, which cannot be mistaken for a match because a successful
 * one holds at least one character.
 */
#include "liveries/cfg_keys.h"

namespace {

// \s of the patterns: blank, tab, LF, VT, FF, CR.
bool lf_isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool lf_isWord(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

char lf_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Only text is folded to lower case, so lowerWord must already be lower case or nothing will
// match.
bool lf_equalsIcase(std::string_view text, std::string_view lowerWord)
{
    if (text.size() != lowerWord.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (lf_lower(text[i]) != lowerWord[i])
            return false;
    return true;
}

std::size_t lf_skipSpaces(std::string_view text, std::size_t pos)
{
    while (pos < text.size() && lf_isSpace(text[pos]))
        ++pos;
    return pos;
}

// Length without the trailing blank-like characters.
std::size_t lf_trimmedEnd(std::string_view text, std::size_t from)
{
    std::size_t end = text.size();
    while (end > from && lf_isSpace(text[end - 1]))
        --end;
    return end;
}

bool lf_holdsLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

} // namespace

std::string_view lf_matchKey(std::string_view line, std::string_view key)
{
    std::size_t pos = lf_skipSpaces(line, 0);
    // pos never exceeds line.size(), so the subtraction cannot wrap. Comparing the remaining
    // length first also keeps a short line from matching.
    if (line.size() - pos < key.size() || !lf_equalsIcase(line.substr(pos, key.size()), key))
        return {};
    pos = lf_skipSpaces(line, pos + key.size());
    if (pos >= line.size() || line[pos] != '=')
        return {};
    pos = lf_skipSpaces(line, pos + 1);
    // With key "title", the line "  Title = Foo Bar " finds "=" at 8, starts the value at 10 and
    // ends it at 17, giving "Foo Bar".
    const std::size_t end = lf_trimmedEnd(line, pos);
    if (end <= pos)
        return {};
    const std::string_view value = line.substr(pos, end - pos);
    // Line breaks at either end were trimmed as blanks, so only one inside the value rejects the
    // line.
    return lf_holdsLineBreak(value) ? std::string_view{} : value;
}

std::string_view lf_matchFltSimHeader(std::string_view line)
{
    constexpr std::string_view prefix = "[fltsim.";
    std::size_t pos = lf_skipSpaces(line, 0);
    if (line.size() - pos < prefix.size() || !lf_equalsIcase(line.substr(pos, prefix.size()), prefix))
        return {};
    pos += prefix.size();
    const std::size_t digits = pos;
    while (pos < line.size() && line[pos] >= '0' && line[pos] <= '9')
        ++pos;
    // Rejects "[fltsim.]" for want of digits and "[fltsim.1x]" because the bracket must follow
    // them directly.
    if (pos == digits || pos >= line.size() || line[pos] != ']')
        return {};
    if (lf_skipSpaces(line, pos + 1) != line.size())
        return {};
    return line.substr(digits, pos - digits);
}

std::string_view lf_matchIvaoTitleAirline(std::string_view title)
{
    const std::size_t pos = lf_skipSpaces(title, 0);
    if (title.size() - pos < 3 || !lf_isWord(title[pos]) || !lf_isWord(title[pos + 1]) || !lf_isWord(title[pos + 2]))
        return {};
    // Any three word characters pass, so "Boeing 737" yields "Boe"; whether that is an airline is
    // left to the caller.
    if (lf_holdsLineBreak(title.substr(pos + 3)))
        return {};
    return title.substr(pos, 3);
}

std::string lf_matchIvaoTypeFolder(const std::string& pathText)
{
    const std::string_view path = pathText;
    // Last three components: IVAO_MTL, IVAO_<code>, aircraft?cfg.
    const std::size_t nameStart = path.rfind('/');
    if (nameStart == std::string_view::npos || nameStart == 0)
        return {};
    const std::string_view name = path.substr(nameStart + 1);
    if (name.size() != 12 || !lf_equalsIcase(name.substr(0, 8), "aircraft") || name[8] == '\r' || name[8] == '\n' ||
        !lf_equalsIcase(name.substr(9), "cfg"))
        return {};
    const std::size_t typeStart = path.rfind('/', nameStart - 1);
    if (typeStart == std::string_view::npos || typeStart == 0)
        return {};
    const std::string_view typeFolder = path.substr(typeStart + 1, nameStart - typeStart - 1);
    // Six is the five characters of "ivao_" plus at least one for the code.
    if (typeFolder.size() < 6 || !lf_equalsIcase(typeFolder.substr(0, 5), "ivao_"))
        return {};
    for (char c : typeFolder.substr(5))
        if (!lf_isWord(c))
            return {};
    const std::size_t mtlStart = path.rfind('/', typeStart - 1);
    // A slash at index 0 means nothing precedes the IVAO_MTL folder, so
    // "/IVAO_MTL/IVAO_B738/aircraft.cfg" is refused.
    if (mtlStart == std::string_view::npos || mtlStart == 0)
        return {};
    if (!lf_equalsIcase(path.substr(mtlStart + 1, typeStart - mtlStart - 1), "ivao_mtl"))
        return {};
    if (lf_holdsLineBreak(path.substr(0, mtlStart)))
        return {};
    // Returned as a copy, since a caller may pass a temporary path string that a view would
    // outlive. The case of the code is kept.
    return std::string(typeFolder.substr(5));
}
