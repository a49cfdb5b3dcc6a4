// Built into every test executable. Under the thread sanitizer it names the
// races the sanitizer reports but cannot judge: libstdc++ is not instrumented,
// so the reference counts of an exception and of its message, which a task's
// thread drops when it frees a future's stored result, are invisible to it.
#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_suppressions()
{
    return "race:std::__future_base::_Result_base::_Deleter\n";
}
#endif
