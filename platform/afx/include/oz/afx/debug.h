// Diagnostics as the programs use them: TRACE compiles to nothing; ASSERT checks only in debug
// builds; VERIFY always evaluates its expression.
#pragma once

#include <cassert>

#define TRACE(...) ((void)0)
#define TRACE0(text) ((void)0)
#define TRACE1(format, a) ((void)0)
#define TRACE2(format, a, b) ((void)0)
#ifdef NDEBUG
#define ASSERT(expression) ((void)0)
#define VERIFY(expression) ((void)(expression))
#else
#define ASSERT(expression) assert(expression)
#define VERIFY(expression) assert(expression)
#endif
#define ASSERT_VALID(object) ((void)0)
