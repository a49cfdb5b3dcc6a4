#pragma once
// Read-only questions to the reference database tables.
#include "refdata/dbase.h"

#include <optional>
#include <string>
#include <vector>

int gf_acCategory(const std::string& type);
bool gf_isValidModel(const std::string& type);
bool gf_isIcaoAirline(const std::string& code);
// Half wing span in nautical miles; the category's mean for a type without its own row.
double gf_halfSpan(const std::string& type);
// The written forms of a registration to look up, in order (at most three).
std::vector<std::string> gf_regcodeVariants(const std::string& registration);
// Exact lookup of one written form; on success the record is set and true returned.
bool gf_dbaseLookup(std::optional<DbaseRecord>& record, const std::string& registration);
std::optional<DbaseRecord> gf_dbaseRecord(const std::string& registration);
std::string gf_dbaseAirline(const std::string& registration);
std::string gf_dbaseType(const std::string& registration);
std::string gf_dbaseOperator(const std::string& registration);
// A private registration of at most 4 characters contained in the text; "" when none.
std::string gf_findPrivateRegcode(const std::string& text);
