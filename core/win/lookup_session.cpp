/*
 * Keeps a per-thread stack of sessions: construction makes a session current, destruction restores
 * the one it replaced, so sessions on one thread must end in reverse order.
 */
#include "core/win/lookup_session.h"

namespace corvale {

namespace {

__thread LookupSession* current_session = nullptr;

}  // namespace

LookupSession::LookupSession() : previous_(current_session) { current_session = this; }

LookupSession::~LookupSession() { current_session = previous_; }

LookupSession* LookupSession::Current() { return current_session; }

void LookupSession::ForgetRegistry() {
  registry_texts.clear();
  registry_subkeys.clear();
  located.clear();
}

}  // namespace corvale
