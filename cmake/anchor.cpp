// Keeps a library non-empty while it holds no other source.
namespace {
[[maybe_unused]] int anchor = 0;
}
