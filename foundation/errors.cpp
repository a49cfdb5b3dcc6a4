#include "foundation/errors.h"

#include <fmt/format.h>

namespace zor {

namespace {

// Code 99 carries a finished message (the new-version notice) and is shown without its number.
std::string lf_userErrorText(int code, std::string text)
{
    if (code == 99)
        return text;
    return fmt::format("{}: ", code) + text;
}

} // namespace

UserErrorException::UserErrorException(int code, std::string text)
    : std::runtime_error(lf_userErrorText(code, std::move(text)))
{
}

SysErrorException::SysErrorException(int code, std::string text)
    : std::runtime_error(fmt::format("sys error {}: ", code) + text)
{
}

} // namespace zor
