#pragma once
// Whole-line matchers of the aircraft.cfg keys and section headers, and the two IVAO
// patterns (title airline, type folder). Written by hand with the semantics of the
// case-insensitive whole-line patterns "\s*(key)\s*=\s*(.*\S)\s*" and
// "\s*(\[fltsim\.)(\d+)\]\s*": a backtracking regex matcher recurses per character and
// overflows a task thread's stack on a very long line. Pure; any thread.

#include <filesystem>
#include <string>
#include <string_view>

// The value of a whole-line "key = value" match (key ASCII case-insensitive, blank-like
// characters around key, "=" and line; the value holds no CR or LF); empty when none.
std::string_view lf_matchKey(std::string_view line, std::string_view key);

// The digits of a whole-line "[fltsim.N]" header; empty when the line is none.
std::string_view lf_matchFltSimHeader(std::string_view line);

// The first three word characters of an IVAO title (after blank-like characters); empty
// when the title does not begin so or holds a CR or LF after them.
std::string_view lf_matchIvaoTitleAirline(std::string_view title);

// The type code of ".../IVAO_MTL/IVAO_<code>/aircraft?cfg" (any case; something before the
// IVAO_MTL folder); empty when the path is not of that form.
std::string lf_matchIvaoTypeFolder(const std::string& pathText);
