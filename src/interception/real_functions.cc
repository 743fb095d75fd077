/*
 * Holds the single RealFunctions set, allocated on first use and never freed, and a depth counter
 * for each thread. Nested scopes therefore stay active until the outermost one ends.
 */
#include "interception/real_functions.h"

namespace interception {
namespace {

thread_local int t_real_call_depth = 0;

}  // namespace

RealFunctions& Real() noexcept {
  static RealFunctions* const reals = new RealFunctions();
  return *reals;
}

RealCallScope::RealCallScope() noexcept { ++t_real_call_depth; }

RealCallScope::~RealCallScope() { --t_real_call_depth; }

bool RealCallScope::Active() noexcept { return t_real_call_depth > 0; }

}  // namespace interception
