// The reporter of the thread tops: the kind of failure decides what the user sees and
// whether the program ends.
#include "shell/app_reporter.h"

#include <exception>
#include <string>

#include <fmt/format.h>

#include "foundation/errors.h"
#include "shell/app_exit.h"
#include "shell/app_ui.h"

namespace {

void lf_fault(std::string_view functionName, const char* what)
{
    lf_showError(fmt::format("{}: {}", functionName, what));
    gf_requestExit(ExitReason::SYSTEM_ERROR, 0);
}

} // namespace

void lf_reportException(std::string_view functionName)
{
    const std::exception_ptr current = std::current_exception();
    if (!current)
        return;
    try {
        try {
            std::rethrow_exception(current);
        } catch (const zor::UserErrorException& e) {
            lf_showError(e.what());
        } catch (const fmt::format_error& e) {
            lf_showError(std::string("std::format error: ") + e.what());
        } catch (const std::exception& e) {
            lf_fault(functionName, e.what());
        } catch (...) {
            lf_showError("Unknown exception");
        }
    } catch (...) {
        // Reporting itself failed (no memory for the text, no exit thread): the caller's
        // thread still has to end normally.
    }
}
