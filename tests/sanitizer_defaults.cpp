// Built into every test executable. Under the thread sanitizer it names the
// reports the sanitizer cannot judge, because the code behind them is
// uninstrumented:
// - the stand-in servers run on the system's cpp-httplib, whose own locking
//   between its threads the sanitizer cannot see;
// - libstdc++ holds the reference counts of an exception and of its message,
//   which a task's thread drops when it frees a future's stored result.
#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_suppressions()
{
    return "race:libcpp-httplib.so\n"
           "called_from_lib:libcpp-httplib.so\n"
           "race:std::__future_base::_Result_base::_Deleter\n";
}
#endif
