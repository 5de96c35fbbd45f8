// The coroutine library types under one name, th::coroutine_handle and th::suspend_always:
// from <coroutine>, or from <experimental/coroutine> where the standard library has only that
// (the libc++ of the web build's toolchain).
#pragma once

#if __has_include(<coroutine>)
#include <coroutine>
namespace th {
using std::coroutine_handle;
using std::suspend_always;
}  // namespace th
#else
#include <experimental/coroutine>
namespace th {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
}  // namespace th
#endif
