#pragma once
// Writers' side of the code scrambling for airline and type codes (the program only
// decodes them); registrations use the program's gf_encryptRegcode.
#include <string>

// A 3-character airline code to its 6-character stored form; throws
// std::invalid_argument for another length or a character outside the tables.
std::string dbaseEncodeAirline(const std::string& plain);
// A type code of 2 to 4 characters to its stored form of the same length; throws
// std::invalid_argument otherwise.
std::string dbaseEncodeType(const std::string& plain);
