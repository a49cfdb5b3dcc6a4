#pragma once
// The program's own scrambling of registrations, airline and type codes in its data files.
#include <string>

std::string gf_encryptRegcode(const std::string& registration);
std::string gf_decryptRegcode(const std::string& stored);
std::string gf_decryptAirl(const std::string& stored);
std::string gf_decryptType(const std::string& stored);
