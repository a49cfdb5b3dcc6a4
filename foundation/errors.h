#pragma once
// The program's two exception types. Both keep the code only inside what().
#include <stdexcept>
#include <string>

namespace zor {

// Something the user has to act on (a setting, a folder, the simulator, the licence).
class UserErrorException : public std::runtime_error {
public:
    UserErrorException(int code, std::string text);
};

// A data or system fault (a file that cannot be written, a failed download, a bad record).
class SysErrorException : public std::runtime_error {
public:
    SysErrorException(int code, std::string text);
};

} // namespace zor
